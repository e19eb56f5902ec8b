/*
 * Runs TAbUnZipper over zips that zipbuilder makes in memory, then compares what lands on disk,
 * the codes handed to OnProcessItemFailure and the text of the log. Extraction bundles a scratch
 * folder, an open unzipper z and the list of failures; tests that need volumes, damaged bytes or
 * their own order of opening use ScratchDir and TAbUnZipper directly. Two error paths are told
 * apart throughout: opening raises an exception, while an entry that fails during extraction or
 * testing goes to the event and the run carries on. Handlers must therefore be attached before the
 * call whose events they collect.
 */
#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/tests/extraction.h"
#include "archive/tests/zipbuilder.h"
#include "archive/tests/zipentries.h"
#include "archive/unzipper.h"

#include "classlib/fileservices.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zipbuilder;

namespace {

TEST(Unzip, StoredEntriesWithTimeAndFolders) {
    std::string big(5000, '\0');
    // 7 is odd, so the pattern passes through all 256 byte values, zero and line ends included,
    // before it repeats. A reader that treated the data as text would change it.
    for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 7);
    Entry dated("bin/tool.exe", big);
    // DOS packing: years since 1980 in the top seven bits (45 gives 2025), the month from bit 5,
    // the day in the low five bits.
    dated.date = (45 << 9) | (3 << 5) | 14;  // 2025-03-14
    // Seconds are kept in units of two, so 15 stands for 30; an odd second could not survive the
    // round trip.
    dated.time = (14 << 11) | (7 << 5) | 15; // 14:07:30
    // The four entries cover plain data, a folder entry (its name ends in a slash), data longer
    // than one progress step, and a file with no data at all.
    Extraction x({{"a.txt", "hello"}, Entry("doc/", ""), dated, {"empty", ""}});
    std::vector<int> itemProgress;
    x.z.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem*, uint8_t p, bool&) {
        itemProgress.push_back(p);
    };
    x.z.ExtractFiles("*.*");
    EXPECT_TRUE(x.failures.empty());
    EXPECT_EQ(x.Read("a.txt"), "hello");
    EXPECT_EQ(x.Read(std::string("bin") + ScratchDir::Sep() + "tool.exe"), big);
    EXPECT_EQ(x.Read("empty"), "");
    uint32_t stamp = 0;
    ASSERT_TRUE(
        FileServices::GetLastWriteDos(x.Out("bin") + ScratchDir::Sep() + "tool.exe", stamp));
    // The date takes the high word and the time the low one: 0x5A6E and 0x70EF give 0x5A6E70EF.
    EXPECT_EQ(stamp, uint32_t(dated.date) << 16 | dated.time);
    // 5 bytes: 100 once; 5000 bytes in 1 KB steps: 20 41 61 82 100; nothing: 100 once.
    EXPECT_EQ(itemProgress, (std::vector<int>{100, 20, 41, 61, 82, 100, 100}));
    // Files and folders come back as bare names in one flat list. "bin" was created on the way to
    // tool.exe, while the entry "doc/" leaves no folder behind.
    EXPECT_EQ(x.Listing(), (std::vector<std::string>{"a.txt", "bin", "empty", "tool.exe"}));
}

TEST(Unzip, CrcFailureGoesThroughTheEventAndTheNextEntryFollows) {
    Entry bad("bad.txt", "damaged");
    bad.badCrc = true;
    Extraction x({bad, {"good.txt", "fine"}});
    x.z.ExtractFiles("*.*");
    // ASSERT rather than EXPECT, because the next lines index failures[0] and would read past the
    // end of an empty list.
    ASSERT_EQ(x.failures.size(), 1u);
    EXPECT_EQ(x.failures[0].name, "bad.txt");
    EXPECT_EQ(x.failures[0].errorClass, ecArchive);
    EXPECT_EQ(x.failures[0].code, 23);
    EXPECT_EQ(x.Read("good.txt"), "fine");
}

TEST(Unzip, FailedEntriesLeaveNoTemporaryFileAndKeepAnOldFile) {
    Entry odd("keep.txt", "new data");
    odd.method = 99; // not a method of this reader
    odd.packed = "xxxx";
    Entry newer("newer.txt", "v");
    newer.versionNeeded = 0x0050; // 8.0: past every method read here
    Entry unix20("unix.txt", "ok");
    // The low byte 0x14 is 20, version 2.0; the high byte 3 names the Unix host. Comparing the
    // whole word, 788, with a version limit would wrongly refuse this entry.
    unix20.versionNeeded = 0x0314;
    Extraction x({odd, newer, unix20});
    // Has to be in place before ExtractFiles, so that the failing entry meets an existing file of
    // the same name.
    x.dir.Write("out" + std::string(1, ScratchDir::Sep()) + "keep.txt", "old data");
    x.z.ExtractFiles("*.*");
    ASSERT_EQ(x.failures.size(), 2u);
    EXPECT_EQ(x.failures[0].code, AbUnknownCompressionMethod);
    EXPECT_EQ(x.failures[1].code, AbZipVersionNeeded);
    EXPECT_EQ(x.Read("keep.txt"), "old data");
    EXPECT_EQ(x.Read("unix.txt"), "ok");
    // The whole folder is compared, so a leftover temporary file or a partial newer.txt would show
    // up here under whatever name it has.
    EXPECT_EQ(x.Listing(), (std::vector<std::string>{"keep.txt", "unix.txt"}));
}

TEST(Unzip, HostileNamesAreReportedAndWriteNothingOutside) {
    // Four ways for a name to leave the output folder: straight up, up after going down, absolute,
    // and relative to a drive. "sub/../../escape2.txt" enters sub, returns to the output folder
    // and then climbs one level above it, so looking at the start of the name alone would miss it.
    Extraction x({{"../escape.txt", "bad"},
                  {"sub/../../escape2.txt", "bad"},
                  {"/abs.txt", "bad"},
                  {"C:drive.txt", "bad"},
                  {"inside/ok.txt", "good"}});
    x.z.ExtractFiles("*.*");
    EXPECT_EQ(x.failures.size(), 4u);
    for (const Failure& f : x.failures) EXPECT_EQ(f.errorClass, ecArchive) << f.name;
    EXPECT_EQ(x.Read(std::string("inside") + ScratchDir::Sep() + "ok.txt"), "good");
    // The output folder is "out" inside x.dir, so a name climbing one level would put its file
    // here.
    EXPECT_FALSE(FileServices::FileExists(x.dir / "escape.txt"));
    EXPECT_FALSE(FileServices::FileExists(x.dir / "escape2.txt"));
    EXPECT_EQ(x.Listing(), (std::vector<std::string>{"inside", "ok.txt"}));
}

TEST(Unzip, OverwriteRefusedSkipsSilently) {
    Extraction x({Entry("a.txt", "new")});
    x.dir.Write("out" + std::string(1, ScratchDir::Sep()) + "a.txt", "old");
    // A refusal is an answer and not an error: the old content stays and the failure event is not
    // raised.
    x.z.OnConfirmOverwrite = [](std::string&, bool& confirm) { confirm = false; };
    x.z.ExtractFiles("*.*");
    EXPECT_TRUE(x.failures.empty());
    EXPECT_EQ(x.Read("a.txt"), "old");
}

TEST(Unzip, AbortInAStoredEntryFailsThatEntryOnly) {
    Extraction x({{"a.bin", std::string(4096, 'a')}, {"b.bin", "b"}});
    x.z.OnArchiveItemProgress = [](TObject*, TAbArchiveItem* item, uint8_t p, bool& abort) {
        // The flag is assigned afresh on each call, so b.bin sets it back to false. With 1 KB
        // steps the 4096 bytes report 25 and then 50, and the second report stops a.bin halfway.
        abort = item->GetFileName() == "a.bin" && p >= 50;
    };
    x.z.ExtractFiles("*.*");
    ASSERT_EQ(x.failures.size(), 1u);
    EXPECT_EQ(x.failures[0].code, AbUserAbort);
    // An abort ends the entry and not the component: the status returns to idle, and the listing
    // below shows b.bin extracted and no partial a.bin.
    EXPECT_EQ(x.z.Status(), asIdle);
    EXPECT_EQ(x.Listing(), (std::vector<std::string>{"b.bin"}));
}

TEST(EntryTest, LocalHeaderDifferencesThatAreLegitimate) {
    // With a data descriptor the CRC and sizes follow the data, and the local header may hold
    // zeros in their place. That mismatch with the directory has to be accepted.
    Entry described("dd.txt", "streamed");
    described.dataDescriptor = true;
    Entry extras("ex.txt", "extra");
    // The explicit lengths, 13 here and 9 below, are needed because the literals contain a zero
    // byte that would otherwise end them after three characters. The local and central extra
    // fields differ in length and content, which is allowed.
    extras.localExtra = std::string("UT\x09\x00\x03\x01\x02\x03\x04\x05\x06\x07\x08", 13);
    extras.centralExtra = std::string("UT\x05\x00\x03\x01\x02\x03\x04", 9);
    Extraction x({described, extras});
    for (int i = 0; i < x.z.Count(); i++) x.z.TestAt(i);
    EXPECT_TRUE(x.failures.empty());
}

// Any one field of the local header that differs from the directory fails the entry test.
TEST(EntryTest, RealDifferencesFail) {
    struct Case {
        const char* field;
        // Usable as an index into the whole file too, because the archive has no prefix and its
        // first local header starts at byte 0.
        size_t at; // in the first local header
        uint8_t bits;
    } cases[] = {{"version", 4, 0x01},      {"flags", 6, 0x02}, {"method", 8, 0x08},
                 {"time", 10, 0x01},        {"date", 12, 0x01}, {"CRC", 14, 0x01},
                 {"packed size", 18, 0x01}, {"size", 22, 0x01}, {"name", 30, 0x01}};
    // Without a volume size the builder's result is taken as a single volume, so element 0 is the
    // complete archive.
    const std::string zip = Build({{"a.txt", "x"}, {"b.txt", "y"}})[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string damaged = zip;
        // XOR with a nonzero mask changes the byte whatever it held, so the case cannot pass by
        // writing back the same value. For the name, 'a' (0x61) becomes 0x60 while the directory
        // still says "a.txt".
        damaged[c.at] = char(damaged[c.at] ^ c.bits);
        ScratchDir dir;
        TAbUnZipper z;
        std::vector<int32_t> codes;
        z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                     int32_t code) { codes.push_back(code); };
        z.SetFileName(dir.Write("t.zip", damaged));
        z.TestAt(0);
        z.TestAt(1);
        // One code from two tests checks both halves: the damaged first entry fails exactly once,
        // and the intact second one adds nothing.
        EXPECT_EQ(codes, std::vector<int32_t>{AbInvalidLFH});
    }
}

TEST(Passwords, StoredEntriesTryTheHeldPasswordAndUpToThreeAnswers) {
    Entry secret("s.txt", "the secret");
    secret.password = "right";
    // A streamed entry's CRC is not yet known when its encryption header is written, so the
    // password check cannot rely on it. This entry takes that other path and is extracted on its
    // own after the table.
    Entry streamed("d.txt", "described");
    streamed.password = "right";
    streamed.dataDescriptor = true; // checked against the time's high byte
    // The held password is tried first and costs no question. After that come at most three
    // questions: with "b", "c" and "d" all wrong the entry fails, and the "right" waiting in
    // fourth place is not asked for. An empty answer gives up at once, with AbUserAbort instead of
    // AbInvalidPassword.
    struct Case {
        std::string held;
        std::vector<std::string> answers;
        int32_t code; // 0: extracted
        size_t asked;
    } cases[] = {
        {"right", {}, 0, 0},
        {"", {"right"}, 0, 1},
        {"a", {"b", "c", "right"}, 0, 3},
        {"a", {"b", "c", "d", "right"}, AbInvalidPassword, 3},
        {"a", {""}, AbUserAbort, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held + " then " + std::to_string(c.answers.size()) + " answers");
        Extraction x({secret});
        size_t asked = 0;
        x.z.SetPassword(c.held);
        x.z.OnNeedPassword = [&](TObject*, std::string& p) {
            // Once the answers run out the handler returns an empty one, which counts as giving
            // up, so a reader that asks too often still comes to an end and is caught by the count
            // below.
            p = asked < c.answers.size() ? c.answers[asked] : "";
            asked++;
        };
        x.z.ExtractFiles("*.*");
        EXPECT_EQ(asked, c.asked);
        if (c.code == 0) {
            EXPECT_TRUE(x.failures.empty());
            EXPECT_EQ(x.Read("s.txt"), "the secret");
        } else {
            ASSERT_EQ(x.failures.size(), 1u);
            EXPECT_EQ(x.failures[0].code, c.code);
        }
    }
    Extraction x({streamed});
    x.z.SetPassword("right");
    x.z.ExtractFiles("*.*");
    EXPECT_TRUE(x.failures.empty());
    EXPECT_EQ(x.Read("d.txt"), "described");
}

TEST(ZipNames, CodePagesAndSeparators) {
    // The literal is split because "b" and "e" are hex digits and would be swallowed by the \x81
    // escape. In code page 437 the byte 0x81 is the u with two dots.
    Entry oem(std::string("\x81") + "ber.txt", "1");
    oem.versionMadeBy = 0x0014; // FAT
    Entry utf8(std::string("\xC3\xBC") + "tf.txt", "2");
    utf8.versionMadeBy = 0x0014;
    // Bit 11 of the flags marks the name as UTF-8, so these bytes must not go through the code
    // page even though the host is FAT.
    utf8.flags = 0x0800;
    Entry unixName(std::string("\x81") + "raw", "3");
    // The length 8 keeps the zero byte and the "tail" behind it in the stored name; the reader has
    // to stop at the zero and give "cut".
    Entry nul(std::string("cut\0tail", 8), "4");
    Extraction x({oem, utf8, unixName, nul, {"doc/readme.txt", "5"}});
    // UTF-8 on every host; code page 437 whatever the host that made the name.
    const std::string u = "\xC3\xBC";
    EXPECT_EQ(x.z.Items(0)->GetFileName(), u + "ber.txt");
    EXPECT_EQ(x.z.Items(1)->GetFileName(), u + "tf.txt");
    EXPECT_EQ(x.z.Items(2)->GetFileName(), u + "raw");
    EXPECT_EQ(x.z.Items(3)->GetFileName(), "cut");
    EXPECT_EQ(x.z.Items(4)->GetFileName(), "doc/readme.txt");
    // GetFileName keeps the slash stored in the archive, while DiskFileName has backslashes on
    // every host.
    EXPECT_EQ(x.z.Items(4)->DiskFileName, "doc\\readme.txt");
}

TEST(ZipNames, LongNamesExtractAndLogWhole) {
    // 240 + 1 + 40 + 4 makes 285 characters, more than MAX_PATH (260), while each part alone stays
    // below the usual limit of 255 for a single name.
    std::string longName = std::string(240, 'd') + "/" + std::string(40, 'f') + ".txt";
    Extraction x({Entry(longName, "long")});
    std::string log = x.dir / "log.txt";
    x.z.SetLogFile(log);
    x.z.ExtractFiles("*.*");
#ifndef _WIN32 // Windows stops at MAX_PATH without the \\?\ form: only the log line is sure there
    EXPECT_TRUE(x.failures.empty());
    EXPECT_EQ(x.Read(std::string(240, 'd') + ScratchDir::Sep() + std::string(40, 'f') + ".txt"),
              "long");
#endif
    x.z.CloseArchive();
#ifdef _WIN32
    // Wine's W calls go past MAX_PATH, where the scratch folder's removal cannot follow.
    const std::string deep = x.Out(std::string(240, 'd'));
    // The file goes before its folder, since a folder has to be empty before it can be removed.
    FileServices::EraseFile(deep + "\\" + std::string(40, 'f') + ".txt");
    FileServices::RemoveFolder(deep);
#endif
    std::string text = ScratchDir::Read(log);
    // The full 285 characters must appear in front of " extracted ", so a name cut to a fixed
    // buffer fails here.
    EXPECT_NE(text.find(longName + " extracted "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(ArchiveLog, FormatAndTheDoubleCreation) {
    Extraction x({{"a.txt", "a"}, Entry("doc/", ""), {"doc/manual.pdf", "m"}});
    std::string log = x.dir / "InstallLog.Txt";
    x.z.SetLogFile(log);  // switches logging on
    x.z.SetLogging(true); // and again: a new file
    std::vector<int32_t> codes;
    x.z.ExtractFiles("*.*");
    x.z.CloseArchive();
    std::string text = ScratchDir::Read(log);
    const std::string archive = x.dir / "test.zip";
    // rfind with position 0 can match only at the start, so this is a "begins with" test: byte
    // order mark, archive path, then " logging ".
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF" + archive + " logging ", 0), 0u) << text;
    // The mark takes 3 bytes, so the first " logging " starts at 3 + archive.size(). Searching
    // from one byte later finds only a second heading, which would mean that the repeated
    // switching on had appended instead of starting anew.
    EXPECT_EQ(text.find(" logging ", 4 + archive.size()), std::string::npos);
    size_t a = text.find("\r\na.txt extracted ");
    size_t m = text.find("\r\ndoc/manual.pdf extracted ");
    EXPECT_NE(a, std::string::npos);
    EXPECT_NE(m, std::string::npos);
    EXPECT_LT(a, m);
    EXPECT_EQ(text.find("doc/ extracted"), std::string::npos);
    int lines = 0;
    for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) lines++;
    // The heading and the two files; the folder entry gets no line.
    EXPECT_EQ(lines, 3);

    // A log in a missing folder: the error, and extraction without a log.
    TAbUnZipper z;
    z.SetFileName(archive);
    EXPECT_THROW(z.SetLogFile(x.dir / "missing" + ScratchDir::Sep() + "log.txt"), EAbException);
    EXPECT_TRUE(z.Logging());
}

TEST(Unzipper, OpeningFiles) {
    ScratchDir dir;
    TAbUnZipper z;
    EXPECT_EQ(z.Status(), asInvalid);
    EXPECT_EQ(z.Count(), 0);
    EXPECT_EQ(z.Version(), "3.05");
    EXPECT_THROW(z.ExtractFiles("*.*"), EAbNoArchive);
    EXPECT_THROW(z.SetFileName(dir / "missing.zip"), EAbFileNotFound);
    EXPECT_THROW(z.SetFileName(dir.Write("empty.zip", "")), EAbBadStream);
    std::string zip = Build({{"a.txt", "a"}})[0];
    // The type is judged by the extension: the bytes are a valid zip under all four names, and the
    // open is still refused.
    for (const char* name : {"a.tar", "a.gz", "a.cab", "a.txt"})
        EXPECT_THROW(z.SetFileName(dir.Write(name, zip)), EAbUnhandledType) << name;
    EXPECT_FALSE(z.Archive);
    // Setting a missing folder does not raise here. The check comes with SetFileName, which is why
    // only that call is wrapped, and why the folder is cleared before the open that has to
    // succeed.
    z.SetBaseDirectory(dir / "missing");
    EXPECT_THROW(z.SetFileName(dir.Write("a.zip", zip)), EAbNoSuchDirectory);
    z.SetBaseDirectory("");
    int changes = 0;
    // Attached only now, so the count covers the one successful open and none of the failed
    // attempts above.
    z.OnChange = [&](TObject*) { changes++; };
    z.SetFileName(dir / "a.zip");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(z.Count(), 1);
    EXPECT_EQ(z.Status(), asIdle);
    EXPECT_EQ(z.ArchiveType(), atZip);
}

TEST(SplitSets, OpenThroughAnyVolumeAndExtractAcrossVolumes) {
    // Entries on every volume, one whose data cross two volume boundaries, and one on the last.
    std::string big(2500, '\0');
    for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 13 + 1);
    std::vector<Entry> entries = {
        {"first.txt", std::string(700, 'f')}, {"big.bin", big}, {"last.txt", "on the last volume"}};
    Options split;
    split.volumeSize = 1024;
    auto volumes = Build(entries, split);
    // The data alone is 700 + 2500 + 18 = 3218 bytes, more than the 3072 that three volumes hold.
    ASSERT_GE(volumes.size(), 4u);
    ScratchDir dir;
    dir.WriteSet("set", volumes);
    // The directory is read from the last volume, set.zip, so opening through .z01 or .z02 has to
    // find that file first.
    for (std::string open : {"set.z01", "set.z02", "set.zip"}) {
        SCOPED_TRACE(open);
        TAbUnZipper z;
        std::string out = dir / ("out_" + open);
        // Must exist before it becomes the base directory; a missing one raises EAbNoSuchDirectory
        // when an archive is opened.
        std::filesystem::create_directory(ToNativePath(out));
        std::vector<int32_t> codes;
        z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                     int32_t code) { codes.push_back(code); };
        z.SetFileName(dir / open);
        ASSERT_EQ(z.Count(), 3);
        EXPECT_TRUE(z.Spanned());
        for (int i = 0; i < 3; i++) z.TestAt(i);
        z.SetBaseDirectory(out);
        z.ExtractFiles("*.*");
        EXPECT_TRUE(codes.empty());
        for (const Entry& e : entries)
            EXPECT_EQ(ScratchDir::Read(out + ScratchDir::Sep() + e.name), e.data) << e.name;
    }
}

TEST(SplitSets, MissingVolumeFailsTheEntryOnly) {
    Options split;
    split.volumeSize = 1024;
    // The 1500 bytes of a.bin start on set.z01 and run over into set.zip, which also holds b.txt
    // and the directory.
    auto volumes = Build({{"a.bin", std::string(1500, 'a')}, {"b.txt", "b"}}, split);
    ScratchDir dir;
    std::string last = dir.WriteSet("set", volumes);
    // Opening still works, because it goes through the last volume; only the data of a.bin needs
    // the removed one.
    std::filesystem::remove(ToNativePath(dir / "set.z01"));
    TAbUnZipper z;
    std::vector<int32_t> codes;
    z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                 int32_t code) { codes.push_back(code); };
    z.SetFileName(last);
    z.SetBaseDirectory(dir.Path());
    z.ExtractFiles("*.*");
    EXPECT_EQ(codes, std::vector<int32_t>{AbFileNotFound});
    EXPECT_EQ(ScratchDir::Read(dir / "b.txt"), "b");
}

TEST(SplitSets, ADeflatedEntryNeedsNoVolumeBeyondItsData) {
    // a.txt's data ends well inside the first volume; the second, which only b.bin needs, is
    // missing. The inflater reads ahead, but not past a.txt's data into the next volume.
    Options split;
    split.volumeSize = 1024;
    auto volumes =
        Build({Deflated("a.txt", std::string(200, 'a')), {"b.bin", std::string(2500, 'b')}}, split);
    ScratchDir dir;
    // Guarantees that set.z02 is a middle volume. With only two, the directory would follow
    // directly on the first, and removing a second numbered volume would prove nothing.
    ASSERT_GE(volumes.size(), 3u);
    std::string last = dir.WriteSet("set", volumes);
    std::filesystem::remove(ToNativePath(dir / "set.z02"));
    TAbUnZipper z;
    std::vector<std::string> failed;
    z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem* item, TAbProcessType, TAbErrorClass,
                                 int32_t) { failed.push_back(item->GetFileName()); };
    z.SetFileName(last);
    z.SetBaseDirectory(dir.Path());
    z.ExtractFiles("*.*");
    EXPECT_EQ(failed, std::vector<std::string>{"b.bin"});
    EXPECT_EQ(ScratchDir::Read(dir / "a.txt"), std::string(200, 'a'));
}

} // namespace

namespace {

TEST(Unzip, BytesInFrontOfTheArchiveShiftItsOffsets) {
    // A stub whose length the recorded offsets do not count, as when a stub is put in front
    // of an archive without adjusting it.
    Options stub;
    stub.prefix = "MZ" + std::string(510, '\0');
    std::string zip = Build({{"a.txt", "first"}, {"b.txt", "second"}}, stub)[0];
    // The builder counts the prefix; take it out of every offset as a plain concatenation
    // would leave them.
    std::string unshifted = Build({{"a.txt", "first"}, {"b.txt", "second"}})[0];
    ScratchDir dir;
    TAbUnZipper z;
    // The first header is recorded at offset 0 but really starts at byte 512, so the reader has to
    // work out the shift itself. The .exe name is accepted as an archive with a stub.
    z.SetFileName(dir.Write("setup.exe", stub.prefix + unshifted));
    ASSERT_EQ(z.Count(), 2);
    z.SetBaseDirectory(dir.Path());
    z.ExtractFiles("*.*");
    EXPECT_EQ(ScratchDir::Read(dir / "a.txt"), "first");
    EXPECT_EQ(ScratchDir::Read(dir / "b.txt"), "second");
    EXPECT_EQ(static_cast<TAbZipArchive&>(*z.Archive).StubSize, 512);
    // An archive whose offsets count its stub loads the same.
    TAbUnZipper adjusted;
    adjusted.SetFileName(dir.Write("adjusted.exe", zip));
    EXPECT_EQ(static_cast<TAbZipArchive&>(*adjusted.Archive).StubSize, 512);
    // The recorded offsets already count the 512 bytes, so nothing is left to add; shifting them
    // again would miss the headers.
    EXPECT_EQ(static_cast<TAbZipArchive&>(*adjusted.Archive).DataOffset, 0);
}

} // namespace

namespace {

TEST(SplitSets, VolumesNamedByTheImageRequest) {
    std::string big(2500, '\0');
    for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 5 + 3);
    Options split;
    split.volumeSize = 1024;
    auto volumes = Build({{"big.bin", big}, {"small.txt", "small"}}, split);
    ASSERT_EQ(volumes.size(), 3u);
    ScratchDir dir;
    // These names follow no .z01, .z02 pattern, so the volumes cannot be derived from one another
    // and have to come from the request event.
    const std::vector<std::string> names = {dir.Write("first.zip", volumes[0]),
                                            dir.Write("middle.vol", volumes[1]),
                                            dir.Write("end.zip", volumes[2])};
    for (const std::string& open : {names[0], names[2]}) {
        SCOPED_TRACE(open);
        TAbUnZipper z;
        std::vector<int32_t> asked;
        bool cancel = false;
        z.OnRequestImage = [&](TObject*, int32_t n, std::string& name, bool& abort) {
            asked.push_back(n);
            abort = cancel;
            // The request counts volumes from 0 and uses -1 for the last, so -1 and 2 both lead to
            // end.zip.
            name = names[n < 0 ? 2 : size_t(n)];
        };
        std::vector<int32_t> codes;
        z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                     int32_t code) { codes.push_back(code); };
        z.SetFileName(open);
        ASSERT_EQ(z.Count(), 2);
        z.SetBaseDirectory(dir.Path());
        z.ExtractFiles("*.*");
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ(ScratchDir::Read(dir / "big.bin"), big);
        EXPECT_EQ(ScratchDir::Read(dir / "small.txt"), "small");
        // Opened through its first volume, the set asks for its last (-1) to read the
        // directory; big.bin then runs from the first volume through the others.
        const std::vector<int32_t> volumes =
            open == names[0] ? std::vector<int32_t>{-1, 0, 1, 2} : std::vector<int32_t>{0, 1, 2};
        EXPECT_EQ(asked, volumes);
        // A cancelled request fails the entry that needed the volume.
        asked.clear();
        cancel = true;
        z.CloseArchive();
        cancel = open == names[0]; // the first volume cannot open without a request
        if (cancel) continue;
        // The request must be allowed to succeed up to here; cancelling starts only once the
        // directory has been read.
        z.SetFileName(open);
        cancel = true;
        z.ExtractFiles("small.txt");
        EXPECT_TRUE(codes.empty()) << "small.txt lies on the last volume";
        EXPECT_TRUE(asked.empty());
        // Item 0 is big.bin, whose data begins on the first volume. The cancelled request for
        // volume 0 ends the entry, and volumes 1 and 2 are not asked for.
        z.ExtractAt(0, "");
        EXPECT_EQ(codes, std::vector<int32_t>{AbUserAbort});
        EXPECT_EQ(asked, std::vector<int32_t>{0});
        // Only that entry: the archive stays open for the next.
        z.ExtractFiles("small.txt");
        EXPECT_EQ(codes, std::vector<int32_t>{AbUserAbort});
    }
}

// A set read from a removable drive asks for its disks. With no request event the
// component's prompt is asked; Cancel, or no prompt at all, fails the entry that needed the
// disk, and the request for the last disk raises.
TEST(SplitSets, DiskRequestsGoToTheComponentsPrompt) {
    Options split;
    split.volumeSize = 1024;
    auto volumes = Build({{"a.bin", std::string(1500, 'a')}, {"b.txt", "b"}}, split);
    ASSERT_EQ(volumes.size(), 2u);
    ScratchDir dir;
    const std::string last = dir.WriteSet("set", volumes);
    using Question = std::pair<std::string, std::string>;
    for (bool withPrompt : {true, false}) {
        SCOPED_TRACE(withPrompt);
        TAbUnZipper z;
        std::vector<Question> asked;
        if (withPrompt)
            z.VolumePrompt = [&](const std::string& text, const std::string& caption) {
                asked.emplace_back(text, caption);
                // False is the Cancel answer, so each request puts exactly one question.
                return false;
            };
        std::vector<int32_t> codes;
        z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                     int32_t code) { codes.push_back(code); };
        z.SetFileName(dir / "set.z01");
        auto& zip = static_cast<TAbZipArchive&>(*z.Archive);
        // Can be set only after SetFileName, since the archive object does not exist before. The
        // open itself therefore puts no question, and the list starts with the disk a.bin needs.
        zip.DriveIsRemovable = true; // the set as read from a floppy drive
        z.SetBaseDirectory(dir.Path());
        z.ExtractFiles("*.*");
        EXPECT_EQ(codes, std::vector<int32_t>{AbUserAbort});
        EXPECT_EQ(ScratchDir::Read(dir / "b.txt"), "b");
        // Without this the second pass could find the file left by the first and pass its check
        // without extracting anything.
        std::remove(ToNativePath(dir / "b.txt").c_str());

        // The first disk in the drive while the set's end is looked for.
        zip.CurrentDisk = 0xFFFF;
        bool abort = false;
        // Called directly and not while an entry is being extracted, so the abort reaches the
        // caller as an exception instead of going to the failure event.
        EXPECT_THROW(zip.DoRequestNthImage(-1, abort), EAbUserAbort);
        // The user sees disks counted from 1, so the request for volume 0 reads "disk number 1";
        // the last disk has its own wording, as its number is not known.
        const std::vector<Question> expected = {
            {"Insert disk number 1 of the spanned disk set", "Insert floppy"},
            {"Insert the last disk in the spanned disk set", "Insert floppy"}};
        EXPECT_EQ(asked, withPrompt ? expected : std::vector<Question>{});
    }
}

} // namespace
