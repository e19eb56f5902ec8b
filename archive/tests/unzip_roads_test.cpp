// The deflate and legacy roads of the unzip procedure: password dialogue, CRC failure through
// the item failure event, and entries whose data cross the volumes of a split set.
#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/tests/zipbuilder.h"
#include "archive/tests/zipentries.h"
#include "archive/unzipper.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zipbuilder;

namespace {

// Runs deflated and shrunk entries through the unzip component, encrypted, damaged or spread over
// volumes, and checks the failure codes, the output and how often a password was asked for.
// Several tests repeat one body for both kinds of entry, because the two decoders are expected to
// agree except where a case says otherwise. ExtractAll serves the tests that need a single
// extraction and returns its Outcome; the others set up a TAbUnZipper with handlers of their own.
// An empty list of codes stands for success.
struct Outcome {
    std::vector<int32_t> codes;
    std::string content;
    size_t asked = 0;
};

// Extracts every entry of the archive to memory through the component's stream road.
Outcome ExtractAll(const std::string& zip, const std::string& held,
                   const std::vector<std::string>& answers, const std::string& want) {
    ScratchDir dir;
    TAbUnZipper z;
    Outcome o;
    z.SetPassword(held);
    z.OnNeedPassword = [&](TObject*, std::string& p) {
        // Answers are given in order, and once they run out the answer is empty. The count goes
        // on, so asked can exceed the list: the legacy case with one empty answer expects three
        // questions.
        p = o.asked < answers.size() ? answers[o.asked] : "";
        o.asked++;
    };
    z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                 int32_t code) { o.codes.push_back(code); };
    z.SetFileName(dir.Write("t.zip", zip));
    TMemoryStream out;
    z.ExtractToStream(want, &out);
    // After a failure this holds whatever bytes had reached the stream.
    o.content.assign(out.Bytes().begin(), out.Bytes().end());
    return o;
}

TEST(Roads, PasswordRetriesOnTheDeflateAndLegacyRoads) {
    const std::string text = "a secret text, a secret text, a secret text";
    struct Case {
        std::string held;
        std::vector<std::string> answers;
        // The two roads have separate expectations because they treat an empty answer differently.
        int32_t deflateCode, legacyCode; // 0: extracted
        size_t deflateAsked, legacyAsked;
    } cases[] = {
        {"right", {}, 0, 0, 0, 0},
        {"", {"right"}, 0, 0, 1, 1},
        // The held password and two answers are tried; the third answer is asked, not tried.
        {"a", {"b", "right"}, 0, 0, 2, 2},
        {"a", {"b", "c", "right"}, AbInvalidPassword, AbInvalidPassword, 3, 3},
        // An empty answer cancels on the deflate road; the legacy decoder tries it.
        {"a", {""}, AbUserAbort, AbInvalidPassword, 1, 3},
    };
    for (bool legacy : {false, true}) {
        Entry e = legacy ? ShrunkEntry("s.txt", text) : Deflated("s.txt", text);
        e.password = "right";
        const std::string zip = Build({e})[0];
        for (const Case& c : cases) {
            SCOPED_TRACE((legacy ? "legacy, " : "deflate, ") + c.held + " then " +
                         std::to_string(c.answers.size()) + " answers");
            Outcome o = ExtractAll(zip, c.held, c.answers, "s.txt");
            const int32_t code = legacy ? c.legacyCode : c.deflateCode;
            EXPECT_EQ(o.asked, legacy ? c.legacyAsked : c.deflateAsked);
            // A failed entry must report once, not once for each wrong password.
            EXPECT_EQ(o.codes, code ? std::vector<int32_t>{code} : std::vector<int32_t>{});
            if (!code) {
                EXPECT_EQ(o.content, text);
            }
        }
    }
}

TEST(Roads, EncryptedEntriesWithADataDescriptorCheckTheTimeByte) {
    for (bool legacy : {false, true}) {
        Entry e = legacy ? ShrunkEntry("d.txt", "described") : Deflated("d.txt", "described");
        e.password = "pw";
        // With a descriptor the CRC follows the data, so the encryption header's check byte is
        // compared with the high byte of the entry's time instead of the CRC's.
        e.dataDescriptor = true;
        Outcome o = ExtractAll(Build({e})[0], "pw", {}, "d.txt");
        // No answers are supplied, so a check against the wrong byte would reject "pw" and end in
        // a failure code.
        EXPECT_TRUE(o.codes.empty()) << legacy;
        EXPECT_EQ(o.content, "described") << legacy;
    }
}

TEST(Roads, CrcFailureOfADeflatedEntryGoesThroughTheEvent) {
    Entry bad = Deflated("bad.txt", "damaged content");
    bad.badCrc = true;
    bad.dataDescriptor = true; // so the entry test gets past the local header
    ScratchDir dir;
    TAbUnZipper z;
    std::vector<std::pair<std::string, int32_t>> failures;
    z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem* item, TAbProcessType type,
                                 TAbErrorClass c, int32_t code) {
        // A failure during TestAt is expected to arrive as ptExtract too, so both calls below pass
        // the same checks.
        EXPECT_EQ(type, ptExtract);
        EXPECT_EQ(c, ecArchive);
        failures.push_back({item->GetFileName(), code});
    };
    z.SetFileName(dir.Write("t.zip", Build({bad, Deflated("good.txt", "fine")})[0]));
    z.SetBaseDirectory(dir.Path());
    z.ExtractFiles("*.*");
    // Index 0 is bad.txt, the first entry built.
    z.TestAt(0);
    using Failures = std::vector<std::pair<std::string, int32_t>>;
    // One failure comes from ExtractFiles and one from TestAt, in that order; good.txt adds none.
    EXPECT_EQ(failures, (Failures{{"bad.txt", AbZipBadCRC}, {"bad.txt", AbZipBadCRC}}));
    // Handler or not, a failed entry leaves no file behind.
    EXPECT_FALSE(FileServices::FileExists(dir / "bad.txt"));
    EXPECT_EQ(ScratchDir::Read(dir / "good.txt"), "fine");
}

TEST(Roads, DeflatedAndLegacyEntriesAcrossVolumes) {
    std::string big(6000, '\0');
    // 7 and 251 have no common factor, so the pattern repeats only after 251 bytes. A piece lost
    // or doubled at a volume boundary shifts the rest and shows, unless its length is a multiple
    // of 251.
    for (size_t i = 0; i < big.size(); i++) big[i] = char((i * 7) % 251);
    Entry plain = Deflated("plain.bin", big);
    Entry crypted = Deflated("crypted.bin", big);
    crypted.password = "pw";
    Entry shrunk = ShrunkEntry("shrunk.bin", big);
    Entry shrunkCrypted = ShrunkEntry("shrunkcrypted.bin", big);
    shrunkCrypted.password = "pw";
    Options split;
    split.volumeSize = 2048;
    auto volumes = Build({plain, crypted, shrunk, shrunkCrypted, {"last.txt", "end"}}, split);
    ScratchDir dir;
    dir.WriteSet("set", volumes);
    // The set must open by its first volume as well as by its last, which holds the end of the
    // central directory.
    for (const char* open : {"set.z01", "set.zip"}) {
        SCOPED_TRACE(open);
        TAbUnZipper z;
        z.SetPassword("pw");
        std::vector<int32_t> codes;
        z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                     int32_t code) { codes.push_back(code); };
        z.SetFileName(dir / open);
        // The loop and the names below rely on all five entries being found, so a wrong count ends
        // the test here.
        ASSERT_EQ(z.Count(), 5);
        for (int i = 0; i < z.Count(); i++) z.TestAt(i);
        // This is not the archive's order: the fourth entry comes first and then the first, so
        // reading has to go back to earlier volumes.
        for (const char* name : {"shrunkcrypted.bin", "plain.bin", "shrunk.bin", "crypted.bin"}) {
            TMemoryStream out;
            z.ExtractToStream(name, &out);
            EXPECT_TRUE(std::string(out.Bytes().begin(), out.Bytes().end()) == big) << name;
        }
        // Covers the five tests and the four extractions together.
        EXPECT_EQ(codes, std::vector<int32_t>{});
    }
}

TEST(Roads, ItemProgressOfDeflatedAndLegacyEntries) {
    std::string data(60000, '\0');
    for (size_t i = 0; i < data.size(); i++) data[i] = char((i * 31) % 97);
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "deflate");
        Entry e = legacy ? ShrunkEntry("p.bin", data) : Deflated("p.bin", data);
        ScratchDir dir;
        // Written once and opened anew for the round with the abort and the one without.
        const std::string zip = dir.Write("t.zip", Build({e, {"next.txt", "next"}})[0]);
        for (bool abort : {false, true}) {
            TAbUnZipper z;
            std::vector<int> reports;
            z.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem*, uint8_t p, bool& stop) {
                reports.push_back(p);
                // No report need fall exactly on 50, so the first one at or above it asks to stop.
                stop = abort && p >= 50;
            };
            std::vector<int32_t> codes;
            z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                         int32_t code) { codes.push_back(code); };
            z.SetFileName(zip);
            TMemoryStream out;
            z.ExtractToStream("p.bin", &out);
            ASSERT_FALSE(reports.empty());
            if (!abort) {
                EXPECT_EQ(reports.back(), 100);
                // Equal neighbours are allowed; a report just may not go backwards.
                EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
                EXPECT_EQ(codes, std::vector<int32_t>{});
                // What follows applies to the aborted round alone.
                continue;
            }
            // Both roads end the entry as aborted by the user.
            EXPECT_EQ(codes, std::vector<int32_t>{AbUserAbort});
            // The stop has to take effect before the last bytes are written, not merely be
            // reported after a complete extraction.
            EXPECT_LT(out.Size(), int64_t(data.size()));
        }
    }
}

} // namespace
