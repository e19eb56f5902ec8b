/*
 * Runs TRegistry against the live registry, once under HKEY_CURRENT_USER and once under
 * HKEY_LOCAL_MACHINE. The tests work below a single key, which TearDown removes, so that each
 * begins without it. A test picks the root first, then opens a key, and only then writes or reads
 * values. The second root needs an account that may write to HKEY_LOCAL_MACHINE.
 */
#include "classlib/win32/registry.h"

#include <gtest/gtest.h>

namespace {

const char kKey[] = "SOFTWARE\\TarnwickClasslibTest";

class RegistryTest : public ::testing::TestWithParam<HKEY> {
protected:
    // GoogleTest calls this after a failed ASSERT as well, so an aborted test leaves no key behind
    // for the next. The test's own TRegistry is gone by then, hence a new one with the root set
    // again.
    void TearDown() override {
        TRegistry reg;
        reg.SetRootKey(GetParam());
        reg.DeleteKey(std::string("\\") + kKey);
    }
};

TEST_P(RegistryTest, WritesReadsTypesAndDeletes) {
    TRegistry reg;
    reg.SetRootKey(GetParam());
    ASSERT_FALSE(reg.OpenKey(kKey, false)) << "missing key opens only with create";
    // One call creates two levels, since the parent was just shown to be missing. CurrentPath then
    // reports the path without its leading backslash.
    ASSERT_TRUE(reg.OpenKey(std::string("\\") + kKey + "\\Sub", true));
    EXPECT_EQ(reg.CurrentPath(), std::string(kKey) + "\\Sub");

    reg.WriteString("Plain", "C:\\Tools;");
    reg.WriteExpandString("Path", "%SystemRoot%;\"C:\\A B\\Bin\";");
    reg.WriteInteger("Number", 42);
    reg.WriteString("Empty", "");

    EXPECT_EQ(reg.ReadString("Plain"), "C:\\Tools;");
    EXPECT_EQ(reg.ReadString("Path"), "%SystemRoot%;\"C:\\A B\\Bin\";") << "not expanded";
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_EQ(reg.ReadInteger("Number"), 42);
    // A missing value reads as "", but one of another type raises.
    EXPECT_THROW(reg.ReadString("Number"), ERegistryException);

    EXPECT_EQ(reg.GetDataType("Plain"), rdString);
    EXPECT_EQ(reg.GetDataType("Path"), rdExpandString);
    EXPECT_EQ(reg.GetDataType("Number"), rdInteger);
    EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
    EXPECT_TRUE(reg.ValueExists("Empty"));
    EXPECT_FALSE(reg.ValueExists("Missing"));

    // A plain string written over an expandable one changes its type.
    reg.WriteString("Path", "x");
    EXPECT_EQ(reg.GetDataType("Path"), rdString);

    EXPECT_TRUE(reg.DeleteValue("Plain"));
    EXPECT_FALSE(reg.ValueExists("Plain"));
    // Deleting a value that is already gone is reported by false, not by an exception.
    EXPECT_FALSE(reg.DeleteValue("Plain"));
    reg.CloseKey();
    EXPECT_THROW(reg.WriteString("Plain", "no key open"), ERegistryException);

    // Opened again from the root, then a relative key below the current one.
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    ASSERT_TRUE(reg.OpenKey("Sub", false));
    EXPECT_EQ(reg.ReadString("Path"), "x");
    reg.CloseKey();

    EXPECT_TRUE(reg.KeyExists(std::string("\\") + kKey + "\\Sub"));
    EXPECT_TRUE(reg.DeleteKey(std::string("\\") + kKey)) << "removes the key and its subkeys";
    EXPECT_FALSE(reg.KeyExists(kKey));
}

TEST_P(RegistryTest, ReadOnlyKeyRefusesWrites) {
    TRegistry reg;
    reg.SetRootKey(GetParam());
    // Creates the key and closes it, so that the read-only open finds one.
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
    EXPECT_THROW(reg.WriteString("Versions", ";2.26"), ERegistryException);
}

INSTANTIATE_TEST_SUITE_P(Roots, RegistryTest,
                         ::testing::Values(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE));

} // namespace
