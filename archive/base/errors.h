// The archive reader's exception family: each class carries the code of its message.
#pragma once

#include "archive/base/types.h"
#include "classlib/exceptions.h"

#include <cstdint>
#include <exception>
#include <string>

class EAbException : public Exception {
public:
    // Raised directly with a text of its own: ErrorCode stays 0.
    explicit EAbException(std::string message = {}, int32_t errorCode = 0)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int32_t ErrorCode;

protected:
    // Leaf classes: the message is the table's text for the code.
    explicit EAbException(int32_t errorCode);
};

// Base of the zip family; never raised itself.
class EAbZipException : public EAbException {
protected:
    using EAbException::EAbException;
};

class EAbBadStream : public EAbException {
public:
    EAbBadStream();
    // The text of the code, CR LF, and the causing exception's message.
    explicit EAbBadStream(const Exception& inner);
    const Exception* InnerException = nullptr; // not owned
};

#define AB_LEAF_EXCEPTION(Name, Base, Code)                                                        \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        Name() : Base(int32_t{Code}) {}                                                            \
    };

AB_LEAF_EXCEPTION(EAbArchiveBusy, EAbException, 10)
AB_LEAF_EXCEPTION(EAbDuplicateName, EAbException, 7)
AB_LEAF_EXCEPTION(EAbFileNotFound, EAbException, 25)
AB_LEAF_EXCEPTION(EAbNoArchive, EAbException, 27)
AB_LEAF_EXCEPTION(EAbUserAbort, EAbException, 9)
AB_LEAF_EXCEPTION(EAbNoSuchDirectory, EAbException, 19)
AB_LEAF_EXCEPTION(EAbUnhandledType, EAbException, 35)
AB_LEAF_EXCEPTION(EAbSpanningNotSupported, EAbException, 36)
AB_LEAF_EXCEPTION(EAbInvalidSpanningThreshold, EAbException, 31)

AB_LEAF_EXCEPTION(EAbZipVersion, EAbZipException, 1)
AB_LEAF_EXCEPTION(EAbZipInvalidMethod, EAbZipException, 2)
AB_LEAF_EXCEPTION(EAbZipNoExtraction, EAbZipException, 3)
AB_LEAF_EXCEPTION(EAbZipInvalidPassword, EAbZipException, 4)
AB_LEAF_EXCEPTION(EAbZipNoInsertion, EAbZipException, 5)
AB_LEAF_EXCEPTION(EAbZipInvalidFactor, EAbZipException, 6)
AB_LEAF_EXCEPTION(EAbZipUnsupported, EAbZipException, 8)
AB_LEAF_EXCEPTION(EAbZipBadSpanStream, EAbZipException, 13)
AB_LEAF_EXCEPTION(EAbZipSpanOverwrite, EAbZipException, 15)
AB_LEAF_EXCEPTION(EAbZipStreamFull, EAbZipException, 18)
AB_LEAF_EXCEPTION(EAbZipInflateBlock, EAbZipException, 20)
AB_LEAF_EXCEPTION(EAbZipTruncate, EAbZipException, 22)
AB_LEAF_EXCEPTION(EAbZipBadCRC, EAbZipException, 23)
AB_LEAF_EXCEPTION(EAbZipInvalidStub, EAbZipException, 24)
AB_LEAF_EXCEPTION(EAbZipInvalidLFH, EAbZipException, 26)
AB_LEAF_EXCEPTION(EAbZipInvalid, EAbZipException, 28)
AB_LEAF_EXCEPTION(EAbReadError, EAbZipException, 29)
AB_LEAF_EXCEPTION(EAbInvalidIndex, EAbZipException, 30)

// A record that contradicts itself or the file, with a message that says which; it carries the
// invalid-archive code.
class EAbZipBadRecord : public EAbZipException {
public:
    explicit EAbZipBadRecord(std::string message) : EAbZipException(std::move(message), 28) {}
};

#undef AB_LEAF_EXCEPTION

// Classifies any exception, so that the failure of one entry can be reported as
// an item failure instead of ending the extraction.
void AbConvertException(const std::exception& E, TAbErrorClass& ErrorClass, int32_t& ErrorCode);
