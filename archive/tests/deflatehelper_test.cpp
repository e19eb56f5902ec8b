/*
 * Checks the helper that carries deflate and inflate settings, the message texts of the codec
 * exceptions, and the logger that writes lines through a buffer to a file. The three tests share
 * no state. The first compares defaults with what Assign copies, the second compares whole
 * strings, and the third writes a temporary file, reads it back and deletes it.
 */
#include "archive/codec/deflatehelper.h"
#include "archive/codec/inflateerrors.h"
#include "archive/codec/inflatetrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(DeflateHelper, DefaultsAndAssignKeepsResults) {
    TAbDeflateHelper a;
    EXPECT_EQ(a.Options(), 15u);
    EXPECT_EQ(a.CheckValue(), 0xFFFFFFFFu);
    EXPECT_TRUE(a.Passphrase().empty());
    EXPECT_EQ(a.InputSize, 0);
    EXPECT_EQ(a.StopAfter, 0);

    TAbDeflateHelper b;
    b.dhSetOptions(dfc_UseDeflate64 | dfc_TestOnly);
    b.dhSetCheckValue(0x12345678);
    b.dhSetPassphrase("secret");
    b.dhSetLogFile("x.log");
    b.InputSize = -1;
    b.StopAfter = 100;
    b.ChainLength = 99;
    b.InputCount = 7;
    b.OutputCount = 8;
    a.InputCount = 1;
    a.OutputCount = 2;
    a.Assign(b);
    EXPECT_EQ(a.Options(), dfc_UseDeflate64 | dfc_TestOnly);
    EXPECT_EQ(a.CheckValue(), 0x12345678u);
    EXPECT_EQ(a.Passphrase(), "secret");
    EXPECT_EQ(a.LogFile(), "x.log");
    EXPECT_EQ(a.InputSize, -1);
    EXPECT_EQ(a.StopAfter, 100);
    EXPECT_EQ(a.ChainLength, 99);
    // The two counts are results, so Assign leaves a's 1 and 2 in place instead of taking 7 and 8
    // from b.
    EXPECT_EQ(a.InputCount, 1);
    EXPECT_EQ(a.OutputCount, 2);
}

TEST(InflateErrors, MessagesAndFamily) {
    EAbInflateError e("bad [X]");
    EXPECT_EQ(e.Message(),
              "Inflate error, possibly a corrupted compressed stream. (Internal cause: bad [X])");
    EXPECT_EQ(EAbInflateError("a", "b").Message(), "a: b");
    EXPECT_EQ(EAbInflatePasswordError().Message(),
              "Inflate: stream is encrypted but passphrase is wrong");
    EXPECT_EQ(EAbAbortProgress().Message(), "Process aborted by user");
    EXPECT_EQ(EAbPartSizedInflate().Message(), "");
    EXPECT_EQ(EAbDeflateError("c").Message(), "Deflate error. (Internal cause: c)");
}

TEST(Logger, WritesLinesThroughItsBufferAndRefusesReading) {
    std::string name = ::testing::TempDir() + "inflate_logger_test.log";
    {
        TAbLogger log(name);
        log.WriteLine("INFLATING STREAM...");
        log.WriteLine("");
        log.LineDelimiter = ldLF;
        std::string big(5000, 'x');
        log.WriteLine(big);
        // Line ends count too: 19 + 2 for CR LF, 2 for the empty line, 5000 + 1 for LF, 5024 in
        // all.
        EXPECT_EQ(log.Position(), 21 + 2 + 5001);
        char c;
        EXPECT_THROW(log.Read(&c, 1), EAssertionFailed);
        EXPECT_THROW(log.Seek(0, soBeginning), EAssertionFailed);
    }
    // Read after the inner scope has destroyed the logger, so that its buffered text has reached
    // the file; binary mode keeps CR LF as written.
    std::ifstream in(name, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "INFLATING STREAM...\r\n\r\n" + std::string(5000, 'x') + "\n");
    std::remove(name.c_str());
}

} // namespace
