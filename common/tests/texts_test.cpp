// The text helpers and the search-path entry both programs form.
#include "common/searchpath.h"
#include "common/texts.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(Texts, TrimDropsBlanksAndControlsAtBothEnds) {
    EXPECT_EQ(Trim(" \t C:\\Tarnwick \r\n"), "C:\\Tarnwick");
    EXPECT_EQ(Trim("a b"), "a b");
    EXPECT_EQ(Trim(" \x01 "), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim("\xE9t\xE9"), "\xE9t\xE9"); // bytes above 127 are letters, not blanks
}

TEST(Texts, ReplaceAllNeverRescansWhatItPutIn) {
    struct Case {
        const char *text, *from, *to, *expected;
    } cases[] = {
        {"C:\\WINDOWS\\Fonts", "\\", "/", "C:/WINDOWS/Fonts"},
        {"100% %PATH%", "%", "%%", "100%% %%PATH%%"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"#FONTDIR#x#FONTDIR#", "#FONTDIR#", "", "x"},
        {"abc", "", "x", "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(Texts, CaseFreeComparisonAndSearch) {
    EXPECT_TRUE(SameTextNoCase(" path", " PATH"));
    EXPECT_FALSE(SameTextNoCase("Path", "Paths"));
    EXPECT_TRUE(
        ContainsNoCase("C:\\x;\"c:\\program files\\t\\bin\";", "\"C:\\Program Files\\T\\Bin\";"));
    EXPECT_FALSE(ContainsNoCase("C:\\x", "C:\\y"));
    EXPECT_EQ(WithoutTrailingBackslash("C:\\Foo\\"), "C:\\Foo");
    EXPECT_EQ(WithoutTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(WithoutTrailingBackslash("\\"), "\\");
}

TEST(SearchPath, EntryOfAFolderIsQuotedWithBinAndASemicolon) {
    EXPECT_EQ(SearchPathEntry("C:\\Program Files\\Tarnwick2.26"),
              "\"C:\\Program Files\\Tarnwick2.26\\Bin\";");
    // The uninstaller reads the folder untrimmed from Install.ini; the entry is the same.
    EXPECT_EQ(SearchPathEntry(" \tC:\\Program Files\\Tarnwick2.26 "),
              "\"C:\\Program Files\\Tarnwick2.26\\Bin\";");
}

TEST(SearchPath, OnlyAWholeEntryIsRemoved) {
    const std::string e = "\"C:\\T\\Bin\"";
    struct Case {
        std::string path, expected;
    } cases[] = {
        {"C:\\WINNT;" + e + ";", "C:\\WINNT;"},
        {"A;" + e + ";B;" + e + ";", "A;B;" + e + ";"}, // the first one only
        {"A;" + e, "A"},                                // the last item, without its ';'
        {e + ";", ""},
        {"A;\"C:\\T2\\Bin\";B", "A;\"C:\\T2\\Bin\";B"}, // another folder's entry
        {"A;x" + e + ";B", "A;x" + e + ";B"},           // inside another item
        {"A;\"c:\\t\\bin\";", "A;\"c:\\t\\bin\";"},     // in another case: not ours
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RemovePathEntry(c.path, " C:\\T "), c.expected) << c.path;
}
