// The inflater's own exception classes. They stand beside the archive errors, not under
// them, so a handler for archive errors does not catch a corrupt compressed stream.
#pragma once

#include "classlib/exceptions.h"

#include <string>

// A failed check inside the decoder; its message is the bare cause text.
class EAbInternalInflateError : public Exception {
    using Exception::Exception;
};

// What Inflate raises in place of an internal error.
class EAbInflateError : public Exception {
public:
    explicit EAbInflateError(const std::string& cause)
        : Exception("Inflate error, possibly a corrupted compressed stream. (Internal cause: " +
                    cause + ")") {}
    EAbInflateError(const std::string& first, const std::string& second)
        : Exception(first + ": " + second) {}
};

class EAbInflatePasswordError : public Exception {
public:
    EAbInflatePasswordError() : Exception("Inflate: stream is encrypted but passphrase is wrong") {}
};

// The output reached the caller's StopAfter limit; Inflate ends quietly.
class EAbPartSizedInflate : public Exception {
public:
    EAbPartSizedInflate() : Exception("") {}
};

// Raised by a progress handler to stop decoding; Inflate ends quietly.
class EAbAbortProgress : public Exception {
public:
    EAbAbortProgress() : Exception("Process aborted by user") {}
    using Exception::Exception;
};

// The compressor's pair; nothing in this system compresses, so they are never raised.
class EAbInternalDeflateError : public Exception {
    using Exception::Exception;
};

class EAbDeflateError : public Exception {
public:
    explicit EAbDeflateError(const std::string& cause)
        : Exception("Deflate error. (Internal cause: " + cause + ")") {}
    EAbDeflateError(const std::string& first, const std::string& second)
        : Exception(first + ": " + second) {}
};
