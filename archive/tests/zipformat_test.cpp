/*
 * Tests how a zip's end record is found, how an archive's type is told from content and extension,
 * and how the span stream reads single files and sets of volumes. The archives are built by
 * zipbuilder, so the expected offsets follow from their sizes. The search runs on memory streams,
 * the other tests on files in a scratch folder. A search that succeeds leaves the stream at the
 * record, ready for the footer to load; one that fails leaves the position alone.
 */
#include "archive/base/errors.h"
#include "archive/base/spanstream.h"
#include "archive/tests/zipbuilder.h"
#include "archive/zip/zipformat.h"

#include "classlib/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace zipbuilder;

namespace {

TMemoryStream StreamOf(const std::string& bytes) {
    TMemoryStream s;
    s.Write(bytes.data(), int32_t(bytes.size()));
    s.SetPosition(0);
    return s;
}

// Where the end record is: 22 bytes plus the comment before the end.
int64_t EndRecordAt(const std::string& archive, size_t commentSize) {
    return int64_t(archive.size() - 22 - commentSize);
}

TEST(EndRecordSearch, CommentsOfEverySizeUpTo65535) {
    // With the record's 22 fixed bytes, comments of 490 and 491 make 512 and 513 bytes, and 65513
    // makes 65535. The last size is the most the 16-bit length field can state.
    for (size_t size : {0, 1, 300, 490, 491, 600, 1500, 5000, 40000, 65513, 65535}) {
        std::string comment(size, 'c');
        std::string zip = Build({{"a.txt", "hello"}}, Options(comment))[0];
        TMemoryStream s = StreamOf(zip);
        EXPECT_EQ(FindCentralDirectoryTail(s), EndRecordAt(zip, size)) << size;
        EXPECT_EQ(s.Position(), EndRecordAt(zip, size));
        TAbZipDirectoryFileFooter footer;
        footer.LoadFromStream(s);
        EXPECT_EQ(footer.ZipFileComment(), comment);
        // Loading the footer moved the stream, so this also shows that the check does not depend
        // on starting at the record.
        EXPECT_EQ(VerifyZip(s), atZip);
    }
}

TEST(EndRecordSearch, SignatureInsideTheComment) {
    // A fake record near the end whose comment length does not fit is passed over.
    std::string fake("PK\x05\x06", 4);
    fake += std::string(16, '\0') + "\xFF\x00";
    std::string comment = std::string(100, 'x') + fake + "tail";
    std::string zip = Build({{"a.txt", "hello"}}, Options(comment))[0];
    TMemoryStream s = StreamOf(zip);
    EXPECT_EQ(FindCentralDirectoryTail(s), EndRecordAt(zip, comment.size()));

    // One whose comment length fits the bytes after it is the highest match and wins.
    std::string fits("PK\x05\x06", 4);
    // Sixteen zero bytes stand for the fields between signature and comment length, then a length
    // of 0: 22 bytes that end exactly with the file, like the end record of an empty archive.
    fits += std::string(16, '\0') + std::string("\x00\x00", 2);
    std::string comment2 = std::string(50, 'y') + fits;
    std::string zip2 = Build({{"a.txt", "hello"}}, Options(comment2))[0];
    TMemoryStream s2 = StreamOf(zip2);
    EXPECT_EQ(FindCentralDirectoryTail(s2), int64_t(zip2.size() - fits.size()));
}

TEST(EndRecordSearch, CommentLengthBeyondTheFileIsNotAZip) {
    std::string zip = Build({{"a.txt", "hello"}}, Options("short"))[0];
    // Counting back over the 5 comment bytes and the 2 length bytes reaches the low byte of the
    // length, so 5 becomes 0x40: 64 bytes claimed where 5 follow.
    zip[zip.size() - 5 - 2] = char(0x40); // claims 0x4005 bytes of comment
    TMemoryStream s = StreamOf(zip);
    // A position other than 0 or the end, so that a failed search which does not restore it is
    // noticed.
    s.SetPosition(7);
    EXPECT_EQ(FindCentralDirectoryTail(s), -1);
    EXPECT_EQ(s.Position(), 7);
    EXPECT_EQ(VerifyZip(s), atUnknown);
}

TEST(EndRecordSearch, TooShortOrEmpty) {
    TMemoryStream empty;
    EXPECT_EQ(FindCentralDirectoryTail(empty), -1);
    // The signature alone, without the 18 bytes that complete the record.
    TMemoryStream small = StreamOf("PK\x05\x06");
    EXPECT_EQ(FindCentralDirectoryTail(small), -1);
}

TEST(TypeDetection, ByContentAndExtension) {
    ScratchDir dir;
    std::string zip = Build({{"a.txt", "hello"}})[0];
    EXPECT_EQ(AbDetermineArcType(dir.Write("a.zip", zip), atUnknown), atZip);
    EXPECT_EQ(AbDetermineArcType(dir.Write("a.JAR", zip), atUnknown), atZip);
    EXPECT_EQ(AbDetermineArcType(dir.Write("a.zip.txt", zip), atUnknown), atUnknown);
    // At 28 bytes the file is longer than an end record, so its size alone does not rule it out.
    // Content that is there but wrong overrides the extension, unlike the missing none.zip below.
    EXPECT_EQ(AbDetermineArcType(dir.Write("bad.zip", "not a zip at all, not at all"), atUnknown),
              atUnknown);
    // An executable stub in front: self-extracting.
    Options stub;
    // The stub is 100 bytes long, and Build counts it in the offsets it writes.
    stub.prefix = "MZ" + std::string(98, 'x');
    std::string sfx = Build({{"a.txt", "hello"}}, stub)[0];
    EXPECT_EQ(AbDetermineArcType(dir.Write("setup.exe", sfx), atUnknown), atSelfExtZip);
    EXPECT_EQ(AbDetermineArcType(dir.Write("plain.exe", zip), atUnknown), atUnknown);
    // Tar, gzip and cabinet files are not taken for zip archives, whatever they hold.
    for (const char* name : {"a.tar", "a.gz", "a.tgz", "a.cab"})
        EXPECT_EQ(AbDetermineArcType(dir.Write(name, zip), atUnknown), atUnknown) << name;
    // Missing or empty files: the extension alone.
    EXPECT_EQ(AbDetermineArcType(dir / "none.zip", atUnknown), atZip);
    EXPECT_EQ(AbDetermineArcType(dir.Write("empty.tgz", ""), atUnknown), atGzippedTar);
    EXPECT_EQ(AbDetermineArcType(dir / "none.cab", atUnknown), atCab);
    // Split sets: the first volume carries the spanning marker.
    Options split;
    // The archive comes to 3112 bytes: marker 4, local header and name 35, data 3000, directory
    // 51, end record 22. That gives four volumes, the last of 40 bytes. Build expects the end
    // record to lie within one volume, so check this sum when changing a size.
    split.volumeSize = 1024;
    auto volumes = Build({{"a.bin", std::string(3000, 'a')}}, split);
    dir.WriteSet("set", volumes);
    EXPECT_EQ(AbDetermineArcType(dir / "set.z01", atUnknown), atSpannedZip);
    // The last volume holds the end record but no marker, and so counts as an ordinary zip.
    EXPECT_EQ(AbDetermineArcType(dir / "set.zip", atUnknown), atZip);
}

TEST(SpanStream, PlainModeSeeksClampAndNumbers) {
    ScratchDir dir;
    std::string name = dir.Write("plain.bin", std::string(100, 'p'));
    TAbSpanStream s(name, fmOpenRead | fmShareDenyNone, mtLocal, 0);
    s.IgnoreSpanning = true;
    EXPECT_EQ(s.Seek(-10, soBeginning), 0);
    EXPECT_EQ(s.Seek(110, soBeginning), 100);
    char buffer[8];
    // With IgnoreSpanning set the end of the file simply ends the read. Without it the stream asks
    // for the next volume, as the last test shows.
    EXPECT_EQ(s.Read(buffer, 8), 0);
    EXPECT_EQ(s.FixSpanNumber(0), 0);
    TAbSpanStream r(name, fmOpenRead | fmShareDenyNone, mtRemoveable, 0);
    // Removable media number their volumes from 1, local files from 0.
    EXPECT_EQ(r.FixSpanNumber(0), 1);
    EXPECT_THROW(TAbSpanStream("relative.bin", 0, mtLocal, 0), EAbException);
}

// Reads come through a read-ahead window: reads and seeks inside it, across its end, behind
// it and larger than it give the file's bytes and positions.
TEST(SpanStream, ReadAheadGivesTheFileBytesAtEveryPosition) {
    ScratchDir dir;
    std::string bytes(200000, 0);
    // Neighbouring bytes differ (0, 247, 238 and so on), so a read that is one position off does
    // not match.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7919) >> 5);
    std::string name = dir.Write("big.bin", bytes);
    TAbSpanStream s(name, fmOpenRead | fmShareDenyNone, mtLocal, 0);
    s.IgnoreSpanning = true;
    // Each step starts where the last one ended: 0 to 46, then to 64, then 65500 to 65600, back to
    // 65400, and so on. The step at -5 from the end gets 5 of its 100 bytes, and the final one
    // gets none.
    struct Step {
        int64_t offset;
        TSeekOrigin origin;
        int32_t count;
    } steps[] = {{0, soCurrent, 46},           {0, soCurrent, 18},       {65500, soBeginning, 100},
                 {-200, soCurrent, 30},        {10, soBeginning, 90000}, {-5, soEnd, 100},
                 {120000, soBeginning, 16384}, {-70000, soCurrent, 1},   {0, soEnd, 1}};
    int64_t at = 0;
    for (const Step& step : steps) {
        int64_t base = step.origin == soBeginning ? 0 : step.origin == soCurrent ? at : 200000;
        // Only the upper end is clamped in this model, so a new step must not lead below 0.
        at = std::min<int64_t>(base + step.offset, 200000);
        ASSERT_EQ(s.Seek(step.offset, step.origin), at);
        std::string got(size_t(step.count), '\0');
        int32_t n = s.Read(got.data(), step.count);
        int32_t want = int32_t(std::min<int64_t>(step.count, 200000 - at));
        ASSERT_EQ(n, want) << "at " << at;
        EXPECT_EQ(got.substr(0, size_t(n)), bytes.substr(size_t(at), size_t(n))) << "at " << at;
        at += n;
        EXPECT_EQ(s.Position(), at);
    }
}

TEST(SpanStream, ReadsOnIntoTheNextVolumeOnRequest) {
    ScratchDir dir;
    std::string first = dir.Write("v0.bin", "abc"), second = dir.Write("v1.bin", "defg");
    TAbSpanStream s(first, 0, mtLocal, 0);
    std::vector<int32_t> asked;
    // The first volume is opened by the constructor, so requests begin with number 1. The handler
    // answers with a path or sets abort.
    s.OnRequestImage = [&](TObject*, int32_t n, std::string& image, bool& abort) {
        asked.push_back(n);
        if (n == 1)
            image = second;
        else
            abort = true;
    };
    char buffer[6];
    ASSERT_EQ(s.Read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "abcde");
    EXPECT_TRUE(s.SwitchedVolume);
    EXPECT_EQ(s.SpanNumber(), 1);
    // Takes the last 2 of the 7 bytes. A read that ends exactly at the volume's end must not ask
    // for another, since the handler would abort it.
    EXPECT_EQ(s.Read(buffer, 2), 2);
    EXPECT_THROW(s.Read(buffer, 1), EAbUserAbort); // no third volume: the user cancels
    EXPECT_EQ(asked, (std::vector<int32_t>{1, 2}));
}

} // namespace
