// The roll-back's lists find a name however its case is spelled, as the file system does, and
// only then: the hashed lookup must never miss a name that the plain comparison would find.
#include "installer/namelist.h"

#include <gtest/gtest.h>

namespace {

TEST(NameList, FindsANameInAnyCaseAndNothingElse) {
    struct Case {
        const char* stored;
        const char* sought;
        bool found;
    } cases[] = {
        {"bin\\tarnsh.exe", "bin\\tarnsh.exe", true},
        {"bin\\tarnsh.exe", "BIN\\TarnSh.EXE", true},
        {"doc\\Straße.pdf", "DOC\\STRASSE.PDF", false}, // no folding that changes the length
        {"doc\\Ärger.txt", "doc\\ärger.txt", true},
        {"doc\\ĐÊM.txt", "doc\\đêm.TXT", true},
        {"doc\\Ωmega", "doc\\ωMEGA", true},
        {"bin\\tarnsh.exe", "bin\\tarnsh.ex", false},
        {"bin\\tarnsh.exe", "bin/tarnsh.exe", false},
        {"data\\set01", "data\\set10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.sought);
        setup::TNameList list;
        list.Add("other");
        list.Add(c.stored);
        EXPECT_EQ(list.Contains(c.sought), c.found);
        EXPECT_EQ(setup::SameName(c.stored, c.sought), c.found);
        if (c.found) {
            EXPECT_EQ(*list.Find(c.sought), c.stored); // the spelling stored
        }
    }
}

TEST(NameList, RemoveTakesOutTheOneNameAndKeepsTheOrder) {
    setup::TNameList list;
    for (const char* name : {"a", "B\\c", "d", "e"}) list.Add(name);
    EXPECT_TRUE(list.Remove("b\\C"));
    EXPECT_FALSE(list.Remove("b\\C"));
    EXPECT_FALSE(list.Contains("B\\c"));
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"a", "d", "e"}));
    list.Clear();
    EXPECT_TRUE(list.Names().empty());
    EXPECT_FALSE(list.Contains("a"));
}

} // namespace
