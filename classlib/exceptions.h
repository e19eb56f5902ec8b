// The class library's exception base and its own error classes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// Base of every exception the programs raise: a message and a help context.
class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }

    int HelpContext = 0;

private:
    std::string message_;
};

// Input/output failure of the runtime, carrying the OS error code.
class EInOutError : public Exception {
public:
    EInOutError(std::string message, int32_t errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int32_t ErrorCode;
};

// A failed system call, with the system's message for its error code.
class EOSError : public Exception {
public:
    EOSError(std::string message, uint32_t errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    uint32_t ErrorCode;
};

class EStreamError : public Exception {
    using Exception::Exception;
};
class EFOpenError : public EStreamError {
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
    using EStreamError::EStreamError;
};
// Reading and writing whole buffers of a stream fail as filer errors.
class EFilerError : public EStreamError {
    using EStreamError::EStreamError;
};
class EReadError : public EFilerError {
    using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {
    using EFilerError::EFilerError;
};
class EInvalidCast : public Exception {
    using Exception::Exception;
};
class EListError : public Exception {
    using Exception::Exception;
};
class EAssertionFailed : public Exception {
    using Exception::Exception;
};
class EConvertError : public Exception {
    using Exception::Exception;
};

// Raises EAssertionFailed when a programming error is detected.
inline void Assert(bool condition, const char* what) {
    if (!condition) throw EAssertionFailed(std::string("Assertion failed: ") + what);
}

// The OS's last error code and its text, for the error classes above.
uint32_t LastOSError();
std::string SysErrorMessage(uint32_t errorCode);
// Raises EOSError for the last OS error.
[[noreturn]] void RaiseLastOSError();
