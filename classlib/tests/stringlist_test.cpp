/*
 * Covers TStringList from editing to files: index checks at both ends, the splitting rules, and a
 * load and save round trip. The last test goes through real streams, so it also shows that mixed
 * line ends come back as CR LF.
 */
#include "classlib/exceptions.h"
#include "classlib/streams.h"
#include "classlib/stringlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(StringList, EditsAndIndexErrors) {
    TStringList list;
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("d"), 1);
    list.Insert(0, "a");
    list.Insert(2, "c");
    list.Insert(4, "e"); // at the end
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\ne\r\n");
    EXPECT_EQ(list.IndexOf("c"), 2);
    EXPECT_EQ(list.IndexOf("C"), -1);
    // Takes out b and leaves a, c, d, e, so index 3 is now the last item and 4 is out of bounds.
    list.Delete(1);
    list[0] = "A";
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], "A");
    EXPECT_EQ(list[3], "e");

    EXPECT_THROW(list[4], EListError);
    EXPECT_THROW(list[-1], EListError);
    EXPECT_THROW(list.Delete(4), EListError);
    // Insert accepts an index equal to Count(), here 4, so 5 is the first one it refuses.
    EXPECT_THROW(list.Insert(5, "x"), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");
    EXPECT_THROW(list[0], EListError);
}

TEST(StringList, SplitsOnEveryLineEnd) {
    // An empty text gives no lines, while a lone CR LF gives one empty line: each line end closes
    // a line, even one without characters.
    struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"one\rtwo\r", {"one", "two"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR: two line ends
        {"\r\n", {""}},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetText(c.text);
        // Stops the test on a wrong count, since the loop below would index past the end of
        // c.lines.
        ASSERT_EQ(list.Count(), static_cast<int>(c.lines.size())) << c.text;
        for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], c.lines[i]) << c.text;
    }
}

TEST(StringList, LoadsAndSavesTextFiles) {
    std::string name = std::string(::testing::TempDir()) + "tarnwick_lines.txt";
    {
        TFileStream out(name, fmCreate);
        // One LF, one CR LF, one CR and a last line without an end: four lines in all.
        std::string text = "[Setup]\nDir=C:\\Tarnwick\r\nMixed\rlast";
        out.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    }
    TStringList list;
    list.LoadFromFile(name);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[1], "Dir=C:\\Tarnwick");
    EXPECT_EQ(list[3], "last");

    // Saving over the same name must replace the old contents, and the last line gains its CR LF.
    list.SaveToFile(name);
    TMemoryStream saved;
    saved.LoadFromFile(name);
    EXPECT_EQ(std::string(saved.Bytes().begin(), saved.Bytes().end()),
              "[Setup]\r\nDir=C:\\Tarnwick\r\nMixed\r\nlast\r\n");
    std::remove(name.c_str());

    EXPECT_THROW(list.LoadFromFile(name), EFOpenError);
}

} // namespace
