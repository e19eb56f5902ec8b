/*
 * Checks file and memory streams through their shared TStream calls: a round trip through a file,
 * the exception classes for failed opens, and copying between memory streams. The file tests work
 * under the test temp folder.
 */
#include "classlib/exceptions.h"
#include "classlib/streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string ScratchFile(const char* name) {
    return std::string(::testing::TempDir()) + name;
}

TEST(Streams, FileStreamCreatesWritesSeeksAndReadsBack) {
    std::string name = ScratchFile("tarnwick_stream.bin");
    {
        // The inner scope closes the writer before the file is opened again for reading.
        TFileStream out(name, fmCreate);
        out.WriteBuffer("hello world", 11);
        EXPECT_EQ(out.Size(), 11);
    }
    TFileStream in(name, fmOpenRead | fmShareDenyWrite);
    // Five bytes are read into six, so the last zero ends the string for EXPECT_STREQ.
    char buf[6] = {};
    in.Seek(6, soBeginning);
    in.ReadBuffer(buf, 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(in.Read(buf, 5), 0); // at the end
    EXPECT_THROW(in.ReadBuffer(buf, 1), EReadError);
    std::remove(name.c_str());
}

TEST(Streams, OpenAndCreateFailuresAreDistinctStreamErrors) {
    std::string missing = ScratchFile("no_such_dir/x/y.bin");
    EXPECT_THROW(TFileStream(missing, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(missing, fmCreate), EFCreateError);
    try {
        TFileStream f(missing, fmOpenRead);
    } catch (const EStreamError& e) {
        EXPECT_NE(e.Message().find("y.bin"), std::string::npos);
        EXPECT_EQ(dynamic_cast<const EFilerError*>(&e), nullptr);
    }
}

TEST(Streams, MemoryStreamGrowsAndCopies) {
    TMemoryStream a, b;
    a.WriteBuffer("abcdef", 6);
    a.SetPosition(2);
    EXPECT_EQ(b.CopyFrom(a, 3), 3);
    EXPECT_EQ(std::string(b.Bytes().begin(), b.Bytes().end()), "cde");
    // b already holds 3 bytes and its position is at their end, so the 6 from a are appended and
    // make 9.
    EXPECT_EQ(b.CopyFrom(a, 0), 6); // whole source from its start
    EXPECT_EQ(b.Size(), 9);
    EXPECT_THROW(b.CopyFrom(a, 1), EReadError); // source is at its end
    a.SetSize(2);
    // The copies left a at position 6; shrinking it to 2 bytes must pull the position back to the
    // new end.
    EXPECT_EQ(a.Position(), 2);
}

} // namespace
