// bzip2 and LZMA entries through the reader: archives made by 7-Zip (checked in, and made
// during the test where the tool is there), encryption, progress and abort, and damage.
#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/tests/codectestutil.h"
#include "archive/tests/extraction.h"
#include "archive/tests/sha256.h"
#include "archive/unzipper.h"
#include "testsupport/testpaths.h"

#include <gtest/gtest.h>

#include <map>

using namespace zipbuilder;
using codectest::Have;
using codectest::Shell;

namespace {

// Puts archives through the unzip component and compares the decoded entries with known SHA-256
// digests or with the bytes that were packed. Read drives one archive from opening to the last
// entry and gathers failures, decoded bytes and progress reports in an Outcome, on which the tests
// then assert. Since an entry goes through both a test and an extraction, its events arrive twice.
// The archives come from the test data folder, or from a 7z command whose absence skips that test.
struct Outcome {
    std::vector<std::string> failures;
    std::map<std::string, std::string> data;
    std::vector<int> progress;
};

// Tests every entry, then decodes each to memory.
Outcome Read(const std::string& archive, const std::string& password = {}, bool abort = false) {
    Outcome r;
    TAbUnZipper z;
    z.SetPassword(password);
    z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem* item, TAbProcessType, TAbErrorClass,
                                 int32_t) {
        // The event's arguments carry no text, so the message is taken from the archive while the
        // event runs.
        r.failures.push_back(item->GetFileName() + ": " + z.Archive->LastFailureMessage);
    };
    z.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem*, uint8_t p, bool& stop) {
        r.progress.push_back(p);
        // With abort set, the very first report already asks to stop.
        stop = abort;
    };
    z.SetFileName(archive);
    for (int i = 0; i < z.Count(); i++) {
        z.TestAt(i);
        TMemoryStream out;
        z.ExtractToStream(z.Items(i)->GetFileName(), &out);
        // The key is made even when the extraction failed, and then holds whatever bytes reached
        // the stream.
        r.data[z.Items(i)->GetFileName()].assign(out.Bytes().begin(), out.Bytes().end());
    }
    return r;
}

std::string Digest(const std::string& s) {
    return sha256::Hex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The bzip2 and LZMA archives hold the same contents, so one digest for each file serves them all.
const char* const TextDigest = "51f3e8d4f66561469ce60e3c56df1e8031fac3b93cd9ed2cc5aad1b296992e1f";
const char* const NoiseDigest = "09bf6a8eedd6a425a983b93ee2cd765e730cb0091f068d514a962c0e7d7bb405";

TEST(ModernMethods, ArchivesOf7ZipDecode) {
    struct {
        const char* file;
        const char* password;
        std::map<std::string, std::string> digests;
    } cases[] = {
        {"bzip2.zip", "", {{"a.txt", TextDigest}, {"r.bin", NoiseDigest}}},
        {"bzip2-crypt.zip", "Secret7", {{"a.txt", TextDigest}}},
        {"lzma.zip", "", {{"a.txt", TextDigest}, {"r.bin", NoiseDigest}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Outcome r = Read(testpaths::TestData(std::string("modern/") + c.file), c.password);
        EXPECT_EQ(r.failures, std::vector<std::string>{});
        // A name the archive lacks gives an empty string here, so it shows up as a wrong digest.
        for (const auto& [name, digest] : c.digests) EXPECT_EQ(Digest(r.data[name]), digest);
        ASSERT_FALSE(r.progress.empty());
        EXPECT_EQ(r.progress.back(), 100);
    }
}

TEST(ModernMethods, AbortInTheProgressEventFailsTheEntry) {
    Outcome r = Read(testpaths::TestData("modern/bzip2.zip"), "", true);
    ASSERT_FALSE(r.failures.empty());
    EXPECT_EQ(r.failures[0], "a.txt: " + AbStrRes(AbUserAbort));
}

TEST(ModernMethods, MadeBy7ZipDuringTheTest) {
    if (!Have("7z")) GTEST_SKIP() << "7-Zip runs natively";
    ScratchDir dir;
    const std::map<std::string, std::string> files = {{"text", codectest::Text(300000)},
                                                      {"noise", codectest::Noise(100000)},
                                                      {"runs", codectest::Runs(300000)},
                                                      {"empty", ""}};
    for (const auto& [name, data] : files) dir.Write(name, data);
    // The last method takes lc, lp and pb to the top of their ranges: (4 * 5 + 4) * 9 + 8 = 224,
    // the highest valid property byte.
    for (const char* method : {"BZip2", "LZMA", "LZMA:lc=8:lp=4:pb=4:d=1m"}) {
        for (const char* level : {"1", "9"}) {
            SCOPED_TRACE(std::string(method) + " -mx=" + level);
            // 7z updates an archive that already exists, so each round has to start without the
            // previous one.
            std::filesystem::remove(ToNativePath(dir / "out.zip"));
            ASSERT_EQ(Shell(dir.Path(), std::string("7z a -tzip -mm=") + method + " -mx=" + level +
                                            " out.zip text noise runs empty"),
                      0);
            Outcome r = Read(dir / "out.zip");
            EXPECT_EQ(r.failures, std::vector<std::string>{});
            // Comparing whole maps also catches a missing or an extra entry, and requires the
            // empty file to be present.
            EXPECT_TRUE(r.data == files);
        }
    }
}

// A damaged stream or a wrong CRC fails the entry with its cause; the next entry goes on.
TEST(ModernMethods, DamageFailsOnlyItsEntry) {
    const std::string zip = ScratchDir::Read(testpaths::TestData("modern/bzip2.zip"));
    // a.txt's data start after its local header: 30 bytes and its name.
    std::string bad = zip;
    // 5 is the length of "a.txt", so with no extra field this is byte 12 of the data. A bzip2
    // stream begins with 4 header bytes and a 6-byte block signature, which puts byte 12 inside
    // the block's stored CRC.
    bad[30 + 5 + 12] = char(bad[30 + 5 + 12] ^ 0x20);
    ScratchDir dir;
    Outcome r = Read(dir.Write("bad.zip", bad));
    ASSERT_EQ(r.failures.size(), 2u); // the test and the extraction
    EXPECT_EQ(r.failures[0].rfind("a.txt: Invalid bzip2 data: ", 0), 0u) << r.failures[0];
    EXPECT_EQ(Digest(r.data["r.bin"]), NoiseDigest);
}

} // namespace
