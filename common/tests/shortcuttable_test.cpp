// The shape both programs rely on: row kinds, order and counts, unique links per folder,
// and a removal list that covers every link the installer can have made.
#include "common/shortcuttable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

using tarnwick::ShortcutCount;
using tarnwick::ShortcutRemovalCount;
using tarnwick::ShortcutRemovalTable;
using tarnwick::ShortcutTable;

namespace {

// A string shorter than the prefix compares unequal, since compare clamps the length to what is
// there.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    // The size test has to come first: without it the subtraction would wrap round and compare
    // would throw.
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "\bin\tarn-calc.exe" with prefix "\bin\" and suffix ".exe" gives "tarn-calc"; "" when the
// target is not of that form or its name holds a further folder.
std::string NameBetween(const std::string& target, const std::string& prefix,
                        const std::string& suffix) {
    if (!StartsWith(target, prefix) || !EndsWith(target, suffix)) return "";
    // The prefixes used here end in '\' and the suffixes hold none, so the two cannot overlap and
    // the length cannot drop below zero: for "\bin\tarn-calc.exe" it is 18 - 5 - 4 = 9.
    std::string name = target.substr(prefix.size(), target.size() - prefix.size() - suffix.size());
    return name.find('\\') == std::string::npos ? name : "";
}

// Counts the positions at which two names of equal length differ. Unequal lengths give -1, so a
// dropped or added letter never passes for a single changed one.
int Differences(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TEST(ShortcutTable, RowKindsInTableOrder) {
    // The row numbers below are fixed to this count, so the test stops here when it is wrong.
    ASSERT_EQ(ShortcutCount, 30u);
    // The target of row 2 is the reference: the tool rows must differ from it, rows 6 and 7 must
    // repeat it.
    const std::string frontEnd = ShortcutTable[1].Target;
    std::set<std::string> toolNames;

    for (size_t i = 0; i < ShortcutCount; ++i) {
        const auto& r = ShortcutTable[i];
        const std::string target = r.Target, link = r.LinkFile, args = r.Arguments;
        const std::string sub = r.Subfolder;
        SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + target);
        const size_t row = i + 1;
        if (row == 1 || (row >= 3 && row <= 5)) {
            std::string tool = NameBetween(target, "\\bin\\", ".exe");
            EXPECT_FALSE(tool.empty());
            EXPECT_NE(target, frontEnd);
            EXPECT_EQ(link, tool + ".lnk");
            EXPECT_EQ(args, "");
            EXPECT_EQ(sub, "");
            toolNames.insert(tool);
        } else if (row == 2 || row == 6 || row == 7) {
            EXPECT_FALSE(NameBetween(target, "\\bin\\", ".exe").empty());
            EXPECT_EQ(target, frontEnd);
            EXPECT_FALSE(args.empty());
            // Rows that share one target are told apart by their arguments, so the link takes its
            // name from those.
            EXPECT_EQ(link, args + ".lnk");
            EXPECT_EQ(sub, "");
        } else if (row == 8) {
            EXPECT_EQ(target, "\\Uninstall.exe");
            EXPECT_EQ(link, "Uninstall.lnk");
            EXPECT_EQ(args, "");
            EXPECT_EQ(sub, "");
        } else {
            // Rows 9 to 26 are 18 manual pages, rows 27 to 30 four documents one folder higher;
            // all 22 links go to the same subfolder.
            const char* folder = row <= 26 ? "\\doc\\man\\" : "\\doc\\";
            EXPECT_FALSE(NameBetween(target, folder, ".pdf").empty());
            EXPECT_TRUE(EndsWith(link, ".lnk"));
            EXPECT_EQ(args, "");
            EXPECT_EQ(sub, "\\manuals");
        }
    }
    // The set drops repeats, so four names mean that rows 1, 3, 4 and 5 start four different
    // programs.
    EXPECT_EQ(toolNames.size(), 4u);
}

TEST(ShortcutTable, ExactlyOneManualLinkIsOneLetterOffItsDocument) {
    int offRows = 0;
    // Index 8 is row 9, the first document row, and i < 26 draws the same line as row <= 26 above.
    for (size_t i = 8; i < ShortcutCount; ++i) {
        const std::string folder = i < 26 ? "\\doc\\man\\" : "\\doc\\";
        const std::string doc = NameBetween(ShortcutTable[i].Target, folder, ".pdf");
        const std::string link = ShortcutTable[i].LinkFile;
        // Cuts the four characters of ".lnk".
        const std::string linkName = link.substr(0, link.size() - 4);
        if (linkName == doc) continue;
        SCOPED_TRACE(link);
        EXPECT_LT(i, 26u) << "only a manual page row may differ";
        EXPECT_EQ(Differences(linkName, doc), 1);
        ++offRows;
    }
    EXPECT_EQ(offRows, 1);
}

TEST(ShortcutTable, NoTwoLinksShareAFileInTheSameFolder) {
    std::set<std::string> seen;
    for (size_t i = 0; i < ShortcutCount; ++i) {
        // Lower case, because Windows would take two names that differ only in case for one file,
        // and the second link would replace the first.
        std::string file =
            Lower(std::string(ShortcutTable[i].Subfolder) + "\\" + ShortcutTable[i].LinkFile);
        EXPECT_TRUE(seen.insert(file).second) << file;
    }
}

// Every link of the table in table order, relative to the Start Menu folder, with the
// document-named link right after the misspelt one.
TEST(ShortcutTable, RemovalTableCoversEveryLinkAndTheMisspeltOnesDocumentName) {
    std::vector<std::string> expected;
    for (size_t i = 0; i < ShortcutCount; ++i) {
        const auto& r = ShortcutTable[i];
        const std::string prefix = *r.Subfolder ? std::string(r.Subfolder) + "\\" : "";
        expected.push_back(prefix + r.LinkFile);
        std::string doc = NameBetween(r.Target, "\\doc\\man\\", ".pdf");
        // The name is empty for a target outside "\doc\man\", so only a manual page row can add a
        // second entry.
        if (!doc.empty() && doc + ".lnk" != r.LinkFile) expected.push_back(prefix + doc + ".lnk");
    }
    // 30 links and the one document-named extra.
    ASSERT_EQ(ShortcutRemovalCount, 31u);
    std::vector<std::string> actual(ShortcutRemovalTable,
                                    ShortcutRemovalTable + ShortcutRemovalCount);
    EXPECT_EQ(actual, expected);
    // 22 document rows and the extra entry, which carries the same subfolder prefix.
    EXPECT_EQ(std::count_if(actual.begin(), actual.end(),
                            [](const std::string& s) { return StartsWith(s, "\\manuals\\"); }),
              23);
}
