/*
 * Pins the message table, the compression method names, the exception classes and the classifier
 * to fixed codes and texts. The code is what links them: 9 appears as a table row, as the code of
 * EAbUserAbort and as the result of classifying that exception. Expected values are spelled out
 * here instead of being read from the table, so a changed number or wording fails a test.
 */
#include "archive/base/errors.h"
#include "archive/base/messages.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <stdexcept>

namespace {

TEST(Messages, TableHasUniqueCodesAndLooksThemUp) {
    // The set exists to catch duplicates: insert reports false in second when the code is already
    // there.
    std::set<int32_t> codes;
    for (const AbStrRec& rec : AbStrArray) {
        EXPECT_TRUE(codes.insert(rec.Code).second) << rec.Code;
        EXPECT_NE(rec.Text, nullptr);
    }
    // The exact count guards against lost rows, so adding or removing a message means changing
    // this number too.
    EXPECT_EQ(codes.size(), 146u);

    struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {1, "Cannot extract file - newer version required"},
        {9, "Process aborted by user"},
        {14, "Insert disk number %d of the spanned disk set"},
        {32, "Specify spanned image file # "},
        {38, "Error creating Log File"},
        {116, "Compression Ratio: %2.0f%%"},
        {135, "PKZip Archives (*.zip)|*.zip|Self Extracting Archives (*.exe)|*.exe|All Files "
              "(*.*)|*.*"},
        {310, " added "},
        {312, " extracted "},
        {316, " logging "},
        {513, "Unhandled Entity"},
        {0, ""},
        {39, ""},
        {99, ""},
        {-1, ""},
        {514, ""},
    };
    // Codes without a row, such as 0, 39 and -1, have to give empty text, and format marks such as
    // %d come back unfilled.
    for (const auto& c : cases) EXPECT_EQ(AbStrRes(c.code), c.text) << c.code;
}

TEST(Messages, MethodNamesByCompressionMethod) {
    struct {
        uint32_t method;
        const char* name;
    } cases[] = {{0, "Stored"},       {1, "Shrunk"},   {5, "Reduced"},
                 {6, "Imploded"},     {8, "Deflated"}, {9, "Enhanced Deflation"},
                 {11, "Best Method"}, {12, "BZip2"},   {13, ""},
                 {14, "LZMA"},        {99, ""}};
    // Numbers without a name, such as 13 and 99, give empty text like an unknown message code.
    for (const auto& c : cases) EXPECT_EQ(AbMethodName(c.method), c.name) << c.method;
}

TEST(Errors, LeafClassesCarryTheirCodeAndText) {
    // Taking the base class by reference lets one check serve every leaf class without slicing it.
    // Message() and what() are compared separately because callers may use either.
    auto check = [](const EAbException& e, int32_t code, const char* text) {
        EXPECT_EQ(e.ErrorCode, code);
        EXPECT_EQ(e.Message(), text);
        EXPECT_STREQ(e.what(), text);
    };
    check(EAbZipBadCRC(), 23, "Failed CRC Check");
    check(EAbUserAbort(), 9, "Process aborted by user");
    check(EAbArchiveBusy(), 10, "Archive is busy - cannot process new requests");
    check(EAbNoArchive(), 27, "Archive does not exist - Filename is blank");
    check(EAbZipInvalid(), 28, "Invalid file - not a PKZip file");
    check(EAbReadError(), 29, "Error reading archive");
    check(EAbZipInvalidLFH(), 26, "Invalid Local File Header entry");
    check(EAbBadStream(), 21, "Invalid Stream");
    check(EAbException(AbNeedFullPathS), 0, "Full Path Required");

    // The zip family is catchable through its base.
    EXPECT_THROW(throw EAbZipVersion(), EAbZipException);
    EXPECT_THROW(throw EAbFileNotFound(), Exception);

    Exception cause("disk gone");
    EAbBadStream wrapped(cause);
    EXPECT_EQ(wrapped.Message(), "Invalid Stream\r\ndisk gone");
    // The wrapper refers to the cause by address and does not own a copy, so the cause has to
    // outlive any use of InnerException. Its text is already joined to the message after a line
    // break.
    EXPECT_EQ(wrapped.InnerException, &cause);
}

TEST(Errors, ConvertExceptionClassifiesByClass) {
    struct Case {
        // A reference keeps the dynamic type of the exception, which is what the classifier goes
        // by. A std::exception held by value would lose it.
        const std::exception& e;
        TAbErrorClass cls;
        int32_t code;
    };
    // Brace initialisation of an aggregate extends the life of the temporaries bound to its
    // reference members, so the exceptions live as long as this array. Building the rows through a
    // constructor or a container would leave the references dangling.
    const Case cases[] = {
        {EAbUserAbort(), ecArchive, 9},
        {EAbZipBadCRC(), ecArchive, 23},
        {EAbException("own text"), ecArchive, 0},
        {EInOutError("I/O error 5", 5), ecInOutError, 5},
        {EReadError("Stream read error"), ecFilerError, 0},
        {EFilerError("filer"), ecFilerError, 0},
        {EFOpenError("cannot open"), ecFileOpenError, 0},
        {EFCreateError("cannot create"), ecFileCreateError, 0},
        {EStreamError("stream"), ecOther, 0},
        {Exception("plain"), ecOther, 0},
        {std::bad_alloc(), ecOther, 0},
        {std::runtime_error("std"), ecOther, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start with values that no row expects, so a result left unset fails the
        // comparison.
        TAbErrorClass cls = ecCabError;
        int32_t code = -7;
        AbConvertException(c.e, cls, code);
        EXPECT_EQ(cls, c.cls) << c.e.what();
        EXPECT_EQ(code, c.code) << c.e.what();
    }
}

} // namespace
