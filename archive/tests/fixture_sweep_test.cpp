// Every archive of the shared fixtures, entry by entry, against the verdicts of other readers
// recorded in its manifest: what they verified tests and decodes to its digest here; what
// needs a method or a format this reader does not read fails with the entry's own message
// while the other entries of the archive go on.
#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/tests/sha256.h"
#include "archive/unzipper.h"
#include "archive/zip/entrydecoder.h"
#include "archive/zip/entrysink.h"
#include "testsupport/testpaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string entry, method, crc, unzipVerdict, sevenZipVerdict, sha, password, note;
    bool Verified() const { return unzipVerdict == "ok" || sevenZipVerdict == "ok"; }
};

// Archives in the manifest's order, each with its entries in directory order. Rows without
// an entry describe an archive that has none to offer.
std::vector<std::pair<std::string, std::vector<Row>>> ReadManifest() {
    std::ifstream in(testpaths::Fixture("zip/MANIFEST.tsv"), std::ios::binary);
    std::vector<std::pair<std::string, std::vector<Row>>> archives;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
        f.resize(13);
        if (archives.empty() || archives.back().first != f[0]) archives.push_back({f[0], {}});
        if (f[2].empty() && f[3].empty()) continue;
        archives.back().second.push_back({f[2], f[3], f[7], f[8], f[9], f[10], f[11], f[12]});
    }
    return archives;
}

// Where this reader knowingly differs from the other readers on an entry they verified.
struct Difference {
    const char* archive;
    int index;       // the entry's place in the directory; -1: the archive as a whole
    int32_t message; // the failure's message, by its code
    bool decodes;    // the entry still decodes to its content
    const char* why;
};
constexpr int32_t noFailure = 0;     // the archive opens, to other entries than the oracles'
constexpr int32_t sizeExceeded = -1; // our own message, not one of the table's
constexpr int32_t sizeShort = -2;    // the zip64 size 4 GiB above the data

std::string Text(int32_t message) {
    if (message == sizeShort)
        return AbEntrySizeError(4294967301, "the data ends short of it").Message();
    return message == sizeExceeded ? AbEntrySizeError(10, "the data decodes to more").Message()
                                   : AbStrRes(message);
}
const Difference differences[] = {
    // The last end record's comment length runs past the end of the file, so it is not
    // taken; the search goes on and finds an end record further back, of another directory.
    {"go-archive-zip/comment-truncated.zip", -1, noFailure, false, "earlier end record"},
    // The local names spell the letter differently from the directory; the entry test
    // compares the names, extraction does not.
    {"libarchive/test_read_format_zip_7075_utf8_paths.zip", 1, AbInvalidLFH, true,
     "local name differs"},
    {"libarchive/test_read_format_zip_7075_utf8_paths.zip", 2, AbInvalidLFH, true,
     "local name differs"},
    {"libarchive/test_read_format_zip_7075_utf8_paths.zip", 3, AbInvalidLFH, true,
     "local name differs"},
    // Decoding stops where the entry passes its declared size (10 bytes).
    {"libarchive/test_read_format_zip_size_exceeds_declared_deflate.zip", 0, sizeExceeded, false,
     "deflated data longer than declared"},
    // The zip64 size is 4 GiB more than the data: the size is believed, the entry fails.
    {"libarchive/test_read_format_zip_uncompressed_size_off_by_4gib.zip", 0, sizeShort, false,
     "zip64 size off by 4 GiB"},
    // A stored entry is copied for its declared size (10), the CRC covers 20 bytes.
    {"libarchive/test_read_format_zip_size_exceeds_declared_stored.zip", 0, AbZipBadCRC, false,
     "stored sizes disagree"},
};

const Difference* FindDifference(const std::string& archive, int index) {
    for (const Difference& d : differences)
        if (archive == d.archive && index == d.index) return &d;
    return nullptr;
}

std::string Sha256(const TMemoryStream& s) {
    return sha256::Hex(s.Bytes().data(), s.Bytes().size());
}

TEST(FixtureSweep, EveryVerifiedEntryTestsAndDecodesUnsupportedOnesFailCleanly) {
    const auto manifest = ReadManifest();
    ASSERT_FALSE(manifest.empty());
    for (const auto& [path, rows] : manifest) {
        SCOPED_TRACE(path);
        std::string password;
        for (const Row& r : rows)
            if (!r.password.empty()) password = r.password;
        bool anyVerified = false;
        for (const Row& r : rows) anyVerified |= r.Verified();

        TAbUnZipper z;
        z.SetPassword(password);
        std::string failure;
        z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem*, TAbProcessType, TAbErrorClass,
                                     int32_t) { failure = z.Archive->LastFailureMessage; };
        try {
            z.SetFileName(testpaths::Fixture("zip/" + path));
        } catch (const EAbUnhandledType&) {
            z.ForceType = true; // .zipx, or a stub without an .exe name
            z.ForcedType = atZip;
            try {
                z.SetFileName(testpaths::Fixture("zip/" + path));
            } catch (const std::exception& e) {
                failure = e.what();
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (const Difference* d = FindDifference(path, -1)) {
            EXPECT_EQ(failure, d->message == noFailure ? "" : AbStrRes(d->message)) << d->why;
            continue;
        }
        if (!anyVerified) continue; // damaged archives: refusing them is as good as anything
        ASSERT_EQ(failure, "");
        ASSERT_EQ(z.Count(), int(rows.size()));

        auto& zip = static_cast<TAbZipArchive&>(*z.Archive);
        for (int i = 0; i < z.Count(); i++) {
            const Row& row = rows[size_t(i)];
            TAbZipItem& item = *zip.Items(i);
            SCOPED_TRACE(std::to_string(i) + " " + row.entry);
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08x", item.GetCRC32());
            EXPECT_EQ(crc, row.crc);
            failure.clear();
            z.TestAt(i);
            const Difference* d = FindDifference(path, i);
            const bool modernMethod =
                item.CompressionMethod() == cmBZip2 || item.CompressionMethod() == cmLZMA;
            if ((item.VersionNeededToExtract() & 0xFF) > 45 && !modernMethod) {
                // AES, strong encryption: the entry fails on its own.
                EXPECT_EQ(failure, AbStrRes(AbZipVersionNeeded));
                continue;
            }
            if (!row.Verified()) continue;
            EXPECT_EQ(failure, d ? Text(d->message) : "");
            if (d && !d->decodes) continue;
            TMemoryStream out;
            AbUnzipToStream(&zip, &item, &out);
            if (!row.sha.empty()) {
                EXPECT_EQ(Sha256(out), row.sha);
            }
        }
    }
}

// Split sets made by Info-ZIP zip (one with zip64 records) and WinRAR, opened through each of
// their volumes, decode to what their unsplit copies hold.
TEST(FixtureSweep, SplitSetsThroughAnyVolumeMatchTheirUnsplitCopy) {
    const std::string folder = "zip/commons-compress/COMPRESS-477/";
    for (const char* maker : {"winrar", "zip", "zip_zip64"}) {
        const std::string set =
            folder + "split_zip_created_by_" + (maker[0] == 'z' ? "zip" : maker) + "/";
        std::map<std::string, std::string> expected;
        TAbUnZipper whole;
        whole.SetFileName(testpaths::Fixture(set + "zip_to_compare_created_by_" + maker + ".zip"));
        auto& wholeZip = static_cast<TAbZipArchive&>(*whole.Archive);
        for (int i = 0; i < whole.Count(); i++) {
            TMemoryStream out;
            AbUnzipToStream(&wholeZip, wholeZip.Items(i), &out);
            expected[wholeZip.Items(i)->GetFileName()] = Sha256(out);
        }
        for (const char* volume : {".z01", ".z02", ".zip"}) {
            SCOPED_TRACE(std::string(maker) + volume);
            TAbUnZipper z;
            std::vector<std::string> failed;
            z.OnProcessItemFailure = [&](TObject*, TAbArchiveItem* item, TAbProcessType,
                                         TAbErrorClass,
                                         int32_t) { failed.push_back(item->GetFileName()); };
            z.SetFileName(testpaths::Fixture(set + "split_zip_created_by_" + maker + volume));
            ASSERT_EQ(z.Count(), whole.Count());
            auto& zip = static_cast<TAbZipArchive&>(*z.Archive);
            for (int i = 0; i < z.Count(); i++) {
                z.TestAt(i);
                TMemoryStream out;
                AbUnzipToStream(&zip, zip.Items(i), &out);
                EXPECT_EQ(Sha256(out), expected[zip.Items(i)->GetFileName()]) << i;
            }
            EXPECT_EQ(failed, std::vector<std::string>{});
        }
    }
}

} // namespace
