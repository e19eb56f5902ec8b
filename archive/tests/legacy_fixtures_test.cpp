// Every shrunk, reduced and imploded entry of the shared fixtures decodes to its recorded
// CRC-32, and to its recorded SHA-256 where the manifest has one.
#include "archive/tests/legacydecode.h"
#include "archive/tests/sha256.h"
#include "testsupport/testpaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Reads the tab-separated manifest into rows for methods 1 to 6, then looks up each row's entry in
// its archive and decodes it through the test helper. Parsed archives are kept by path, so rows
// that share an archive walk it once. The tally per method fails the test when a method has no
// row, which also catches a manifest that could not be opened.
struct ManifestRow {
    std::string path, entry, sha256;
    int method = 0;
    bool encrypted = false;
    uint32_t crc = 0;
    uint32_t size = 0;
};

std::vector<ManifestRow> LegacyRows() {
    std::ifstream f(testpaths::Fixture("zip/MANIFEST.tsv"));
    std::vector<ManifestRow> rows;
    std::string line;
    std::getline(f, line); // header
    while (std::getline(f, line)) {
        std::vector<std::string> col;
        std::stringstream ss(line);
        std::string c;
        while (std::getline(ss, c, '\t')) col.push_back(c);
        if (col.size() < 11) continue;
        ManifestRow r;
        // Has to come before std::stoi, which throws on text that is not a number.
        if (col[3].empty() || col[3] == "method") continue;
        r.method = std::stoi(col[3]);
        if (r.method < 1 || r.method > 6) continue;
        r.path = col[0];
        r.entry = col[2];
        r.encrypted = col[4] != "0";
        r.size = static_cast<uint32_t>(std::stoul(col[6]));
        r.crc = static_cast<uint32_t>(std::stoul(col[7], nullptr, 16));
        r.sha256 = col[10];
        rows.push_back(r);
    }
    return rows;
}

TEST(LegacyFixtures, EveryEntryDecodesToItsChecksums) {
    std::map<int, int> decoded;
    std::map<std::string, std::vector<zipwalk::Entry>> archives;
    for (const ManifestRow& row : LegacyRows()) {
        SCOPED_TRACE(row.path + ":" + row.entry);
        ASSERT_FALSE(row.encrypted);
        std::string path = testpaths::Fixture("zip/" + row.path);
        auto it = archives.find(path);
        if (it == archives.end())
            it = archives.emplace(path, zipwalk::Walk(zipwalk::ReadFile(path))).first;
        const zipwalk::Entry* entry = nullptr;
        // There is no break, so when a name occurs twice the last entry is taken.
        for (const auto& e : it->second)
            if (e.name == row.entry) entry = &e;
        // ASSERT leaves the test here because the pointer is dereferenced next.
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->method, row.method);
        legacytest::Decoded d = legacytest::DecodeFileEntry(path, *entry);
        EXPECT_EQ(d.crc, row.crc);
        EXPECT_EQ(d.data.size(), row.size);
        // d.crc is only what the helper returned; this recomputes the sum from the bytes that were
        // really written.
        EXPECT_EQ(legacytest::Crc(d.data), row.crc);
        if (!row.sha256.empty()) {
            EXPECT_EQ(sha256::Hex(d.data.data(), d.data.size()), row.sha256);
        }
        ++decoded[row.method];
    }
    // Shrink, all four reduce factors and implode are all represented.
    for (int method = 1; method <= 6; ++method) EXPECT_GT(decoded[method], 0) << method;
}

} // namespace
