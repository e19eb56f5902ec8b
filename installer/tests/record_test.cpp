#include "installer/installrecord.h"
#include "installer/registrywriter.h"

#include "classlib/win32/registry.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"

#include "testsupport/registrysandbox.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace setup;
using registrytest::GetValue;
using tarnwick::EnvironmentKey;
using tarnwick::ProductKey;
using tarnwick::SearchPathEntry;

namespace {

struct Warnings {
    std::vector<std::string> Lines;
    WarningSink Sink() {
        return [this](const std::string& w) { Lines.push_back(w); };
    }
};

TEST(VersionRules, ByteWiseComparison) {
    struct Case {
        const char* a;
        const char* b;
        bool greater;
    } cases[] = {
        {"2.8", "2.10", true},    {"2.10", "2.8", false}, {"2.26", "2.26", false},
        {"", "2.26", false},      {"2.26", "", true},     {"a", "B", true},
        {"2.26.1", "2.26", true}, {"\xe9", "z", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionGreaterBytewise(c.a, c.b), c.greater) << c.a << " vs " << c.b;
}

TEST(VersionRules, VersionNumbersUseADotWhateverTheLocale) {
    EXPECT_DOUBLE_EQ(VersionNumber("02.26"), 2.26);
    EXPECT_DOUBLE_EQ(VersionNumber("0"), 0.0);
    EXPECT_DOUBLE_EQ(VersionNumber("0.26"), 0.26);
    for (const char* bad : {"", "2.2.6", "2,26", "0x10", "inf", "2.26a", "."})
        EXPECT_THROW(VersionNumber(bad), std::exception) << bad;
}

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() {
        sandbox.Keep(EnvironmentKey, tarnwick::PathValue);
        sandbox.Clear(kCompanyKey);
    }
    static constexpr const char* kCompanyKey = "SOFTWARE\\Quarnel";
    void SetVersions(const char* text) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(ProductKey, true));
        reg.WriteString("Versions", text);
    }
    void SetPath(const std::string& text, bool expand) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(EnvironmentKey, false));
        if (expand)
            reg.WriteExpandString("Path", text);
        else
            reg.WriteString("Path", text);
    }
    RegistrySandbox sandbox;
    Warnings warnings;
};

TEST_F(RegistryTest, RegisteredVersionsAgainstThePayload) {
    struct Case {
        const char* versions; // null: no key at all
        const char* payload;
        bool newer;
        bool warned;
    } cases[] = {
        {nullptr, "2.26", false, false},
        {";2.20;2.26", "2.26", false, false},
        {";2.20;2.26", "2.20", true, false},
        {"2.26", "0.3", false, false}, // the first character is the separator: '.26'
        {"2.26", "0.2", true, false},
        {";2.26", "", true, true},      // an empty version does not convert
        {";2.2.6", "2.26", true, true}, // nor does a version with two dots
        {"", "2.26", false, false},
    };
    for (const Case& c : cases) {
        registrytest::DeleteKeyTree(kCompanyKey);
        if (c.versions) SetVersions(c.versions);
        warnings.Lines.clear();
        EXPECT_EQ(NewerVersionRegistered(c.payload, warnings.Sink()), c.newer)
            << (c.versions ? c.versions : "(no key)") << " / " << c.payload;
        EXPECT_EQ(!warnings.Lines.empty(), c.warned) << c.payload;
        if (c.warned) {
            EXPECT_EQ(warnings.Lines[0], "Could not retrieve software version from Registry.");
        }
    }
}

TEST_F(RegistryTest, OnlyTheFirstFiftyVersionsCount) {
    std::string list;
    for (int i = 0; i < 50; ++i) list += ";1.0";
    SetVersions((list + ";9.0").c_str());
    EXPECT_FALSE(NewerVersionRegistered("2.0", warnings.Sink()));
    SetVersions((list.substr(4) + ";9.0").c_str());
    EXPECT_TRUE(NewerVersionRegistered("2.0", warnings.Sink()));
    EXPECT_TRUE(warnings.Lines.empty());
}

// A user locale with a decimal comma must not turn every version into a failure.
TEST_F(RegistryTest, CommaLocaleStillReadsVersions) {
    HKEY intl;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_ALL_ACCESS, &intl),
        ERROR_SUCCESS);
    char old[16] = ".";
    DWORD size = sizeof old;
    RegQueryValueExA(intl, "sDecimal", nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size);
    RegSetValueExA(intl, "sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(","), 2);
    SetVersions(";2.20;2.26");
    bool newer = NewerVersionRegistered("2.26", warnings.Sink());
    RegSetValueExA(intl, "sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(old),
                   static_cast<DWORD>(strlen(old) + 1));
    RegCloseKey(intl);
    EXPECT_FALSE(newer);
    EXPECT_TRUE(warnings.Lines.empty());
}

TEST_F(RegistryTest, AppendingToTheVersionList) {
    struct Case {
        const char* before; // null: missing value
        const char* after;
    } cases[] = {{nullptr, ";2.26"},
                 {";2.20", ";2.20;2.26"},
                 {";2.20;", ";2.20;2.26"},
                 {";2.26", ";2.26;2.26"}};
    for (const Case& c : cases) {
        registrytest::DeleteKeyTree(kCompanyKey);
        if (c.before) SetVersions(c.before);
        UpdateRegistryValue(ProductKey, "Versions", "2.26", true, false, warnings.Sink());
        DWORD type = 0;
        EXPECT_EQ(GetValue(ProductKey, "Versions", &type), c.after);
        EXPECT_EQ(type, DWORD(REG_SZ));
    }
    EXPECT_TRUE(warnings.Lines.empty());
}

TEST_F(RegistryTest, SearchPathEntryIsAddedOnceAndStaysExpandable) {
    const std::string entry = SearchPathEntry("C:\\Program Files\\Tarnwick2.26");
    EXPECT_EQ(entry, "\"C:\\Program Files\\Tarnwick2.26\\Bin\";");
    SetPath("C:\\windows\\system32", false);
    UpdateRegistryValue(EnvironmentKey, "Path", entry, true, true, warnings.Sink());
    DWORD type = 0;
    EXPECT_EQ(GetValue(EnvironmentKey, "Path", &type), "C:\\windows\\system32;" + entry);
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));

    // Present in another case: left alone, still a plain string.
    SetPath("C:\\x;\"c:\\program files\\tarnwick2.26\\bin\";", false);
    UpdateRegistryValue(EnvironmentKey, "Path", entry, true, true, warnings.Sink());
    EXPECT_EQ(GetValue(EnvironmentKey, "Path", &type),
              "C:\\x;\"c:\\program files\\tarnwick2.26\\bin\";");
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_TRUE(warnings.Lines.empty());
}

TEST_F(RegistryTest, ValueTypesDecideTheWrite) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(ProductKey, true));
    reg.WriteInteger("InstallPath", 7);
    reg.WriteExpandString("Expand", "a");
    reg.WriteInteger("Versions", 3);
    reg.CloseKey();

    UpdateRegistryValue(ProductKey, "InstallPath", "C:\\T", false, false, warnings.Sink());
    DWORD type = 0;
    GetValue(ProductKey, "InstallPath", &type);
    EXPECT_EQ(type, DWORD(REG_DWORD)); // not overwritten, no warning
    EXPECT_TRUE(warnings.Lines.empty());

    UpdateRegistryValue(ProductKey, "Expand", "b", true, false, warnings.Sink());
    EXPECT_EQ(GetValue(ProductKey, "Expand", &type), "a;b");
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));

    UpdateRegistryValue(ProductKey, "Versions", "2.26", true, false, warnings.Sink());
    ASSERT_EQ(warnings.Lines.size(), 1u);
    EXPECT_EQ(warnings.Lines[0],
              "Could not write to registry.SOFTWARE\\Quarnel\\Tarnwick,Versions");
}

TEST_F(RegistryTest, RemovingTheOldSearchPathEntry) {
    // No product key: nothing changes.
    SetPath("A;\"C:\\Old\\Bin\";B", false);
    RemoveOldPathEntry(warnings.Sink());
    DWORD type = 0;
    EXPECT_EQ(GetValue(EnvironmentKey, "Path", &type), "A;\"C:\\Old\\Bin\";B");
    EXPECT_EQ(type, DWORD(REG_SZ));

    UpdateRegistryValue(ProductKey, "InstallPath", "C:\\Old", false, false, warnings.Sink());
    SetPath("A;\"C:\\Old\\Bin\";B;\"C:\\Old\\Bin\";\"c:\\old\\bin\";", false);
    RemoveOldPathEntry(warnings.Sink());
    EXPECT_EQ(GetValue(EnvironmentKey, "Path", &type), "A;B;\"C:\\Old\\Bin\";\"c:\\old\\bin\";");
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));

    // Nothing to remove: written back all the same, as an expandable string.
    SetPath("A;B", false);
    RemoveOldPathEntry(warnings.Sink());
    EXPECT_EQ(GetValue(EnvironmentKey, "Path", &type), "A;B");
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    EXPECT_TRUE(warnings.Lines.empty());
}

// The round trip between the programs: written by the installer, read by the uninstaller.
TEST(InstallRecordFile, WrittenInOrderAndReadBack) {
    ScratchFolder folder;
    Warnings warnings;
    EXPECT_EQ(ReadInstalledVersion(folder.Path(), warnings.Sink()), "");
    WriteInstallRecord({folder.Path(), "C:\\Start\\Tarnwick-win v2.26",
                        folder.Path() + "\\InstallLog.Txt", "2.26"},
                       warnings.Sink());
    EXPECT_EQ(ReadWholeFile(folder / "Install.ini"),
              "[Tarnwick]\r\nInstallationFolder=" + folder.Path() +
                  "\r\nStartMenuFolder=C:\\Start\\Tarnwick-win v2.26\r\nInstallLogFile=" +
                  folder.Path() + "\\InstallLog.Txt\r\nVersion=2.26\r\n");
    EXPECT_EQ(ReadInstalledVersion(folder.Path(), warnings.Sink()), "2.26");
    EXPECT_TRUE(warnings.Lines.empty());

    // What the uninstaller reads back from it.
    const tarnwick::InstallRecord read =
        tarnwick::ReadInstallRecord(folder / tarnwick::RecordFileName);
    EXPECT_EQ(read.InstallationFolder, folder.Path());
    EXPECT_EQ(read.StartMenuFolder, "C:\\Start\\Tarnwick-win v2.26");
    EXPECT_EQ(read.InstallLogFile, folder.Path() + "\\InstallLog.Txt");
    EXPECT_EQ(read.Version, "2.26");

    // A folder that cannot hold the file: one warning, nothing else.
    WriteInstallRecord({folder / "missing\\deeper", "", "", "2.26"}, warnings.Sink());
    EXPECT_EQ(warnings.Lines,
              std::vector<std::string>{"Could not retrieve datafrom Tarnwick.ini."});
}

} // namespace
