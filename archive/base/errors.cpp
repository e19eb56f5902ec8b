/*
 * Builds exception messages from the text table and turns a caught exception into a class and code
 * for reporting. A table code given to a constructor supplies both the text and ErrorCode.
 * AbConvertException tests the dynamic type, and the first cast that succeeds decides.
 */
#include "archive/base/errors.h"

#include "archive/base/messages.h"

EAbException::EAbException(int32_t errorCode)
    : Exception(AbStrRes(errorCode)), ErrorCode(errorCode) {}

EAbBadStream::EAbBadStream() : EAbException(int32_t{21}) {}

EAbBadStream::EAbBadStream(const Exception& inner)
    : EAbException(AbStrRes(21) + "\r\n" + inner.Message(), 21), InnerException(&inner) {}

void AbConvertException(const std::exception& E, TAbErrorClass& ErrorClass, int32_t& ErrorCode) {
    // Set first, so an unrecognised type leaves with ecOther and code 0.
    ErrorClass = ecOther;
    ErrorCode = 0;
    if (auto* ab = dynamic_cast<const EAbException*>(&E)) {
        ErrorClass = ecArchive;
        ErrorCode = ab->ErrorCode;
    } else if (auto* io = dynamic_cast<const EInOutError*>(&E)) {
        ErrorClass = ecInOutError;
        ErrorCode = io->ErrorCode;
    } else if (dynamic_cast<const EFilerError*>(&E)) {
        ErrorClass = ecFilerError;
    } else if (dynamic_cast<const EFOpenError*>(&E)) {
        ErrorClass = ecFileOpenError;
    } else if (dynamic_cast<const EFCreateError*>(&E)) {
        ErrorClass = ecFileCreateError;
    }
}
