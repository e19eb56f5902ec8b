/*
 * Checks how the installer orders version numbers and what it leaves in the registry, the search
 * path and Install.ini. The registry tests share a fixture that sandboxes the machine's keys: a
 * test seeds a value, calls the setup function with a sink that collects warnings, then reads back
 * both the value and its type. Warnings pile up until they are cleared, so a final check for none
 * covers the whole test. Tables that seed the product key delete the company key before each row,
 * or a row would see its predecessor's values. The last test needs no registry and passes a record
 * from the installer's writer to the uninstaller's reader.
 */
#include "installer/finishing.h"
#include "installer/registrywriter.h"
#include "installer/versions.h"
#include "installer/versionsources.h"

#include "classlib/win32/registry.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "common/win32/installini.h"

#include "testsupport/registrysandbox.h"
#include "testsupport/scratch.h"
#include "testsupport/searchpathvalue.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace setup;
using registrytest::GetValue;
using tarnwick::EnvironmentKey;
using tarnwick::ProductKey;
using tarnwick::SearchPathEntry;

namespace {

// The sink holds a pointer to this object, so the object must stay in place for as long as a sink
// made from it can be called.
struct Warnings {
    std::vector<std::string> Lines;
    WarningSink Sink() {
        return [this](const std::string& w) { Lines.push_back(w); };
    }
};

// A missing component counts as zero: 2.26 equals 2.26.0 but is older than 2.26.1. The 21-digit
// pair does not fit 64 bits, so components cannot go through a machine integer. Outer blanks and
// leading zeros do not matter, while an empty component, a letter, a comma or a sign leaves the
// pair without an order.
TEST(VersionRules, DottedNumbersCompareComponentByComponent) {
    struct Case {
        const char *a, *b;
        int expected; // 2: not comparable
    } cases[] = {
        {"2.10", "2.9", 1},
        {"2.9", "2.10", -1},
        {"2.26.1", "2.26", 1},
        {"2.26", "2.26.0", 0},
        {"2.26", "2.26", 0},
        {" 2.26 ", "2.26", 0},
        {"02.26", "2.26", 0},
        {"10", "9.99", 1},
        {"123456789012345678901", "123456789012345678900", 1},
        {"", "2.26", 2},
        {"2.26", "", 2},
        {"2..6", "2.6", 2},
        {"2.26a", "2.26", 2},
        {"2,26", "2.26", 2},
        {".26", "0.26", 2},
        {"2.26.", "2.26", 2},
        {"-1", "1", 2},
    };
    for (const Case& c : cases) {
        std::optional<int> got = CompareVersions(c.a, c.b);
        // No row expects 5, so a comparable pair that comes back without a result fails instead of
        // passing as equal.
        if (c.expected == 2)
            EXPECT_FALSE(got.has_value()) << c.a << " vs " << c.b;
        else
            EXPECT_EQ(got.value_or(5), c.expected) << c.a << " vs " << c.b;
    }
}

// Equal versions are let through, so the same version can be installed again. A pair without a
// dotted order still gets an answer here, from its text: "" sorts before "2.26" and is accepted,
// "0.1" sorts after "" and is refused.
TEST(VersionRules, FolderRefusalTest) {
    struct Case {
        const char *installed, *payload;
        bool refused;
    } cases[] = {
        {"2.8", "2.10", false},   {"2.10", "2.9", true}, {"2.26", "2.26", false},
        {"2.26.1", "2.26", true}, {"", "2.26", false}, // a record without a version
        {"0.1", "", true},                             // no version file: byte by byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstalledVersionNewer(c.installed, c.payload), c.refused)
            << c.installed << " over " << c.payload;
}

// GoogleTest builds a new fixture for each test, so the sandbox is set up before the body writes
// to HKEY_LOCAL_MACHINE, and the warnings start empty.
class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() {
        sandbox.Keep(EnvironmentKey, tarnwick::PathValue);
        sandbox.Clear(kCompanyKey);
    }
    // The parent of ProductKey: deleting this tree also removes the version list and the
    // registered install path.
    static constexpr const char* kCompanyKey = "SOFTWARE\\Quarnel";
    // Creates the product key if it is missing. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void SetVersions(const char* text) {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(ProductKey, true));
        reg.WriteString("Versions", text);
    }
    // expand picks REG_EXPAND_SZ over REG_SZ, so that a test can check that an edit keeps the type
    // it found. The environment key has to exist already.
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

// One newer entry is enough: in ";2.20;2.26" the 2.26 answers for a payload of 2.20. Empty items
// are skipped. An item that does not parse outweighs the others, so ";3.0;x.1" gives a warning and
// false although 3.0 is newer than 2.26.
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
        {";2.9", "2.10", false, false},
        {";2.10", "2.9", true, false},
        {";2.26.1", "2.26", true, false},
        {";2.26.0;;", "2.26", false, false},
        {"2.26", "2.20", true, false}, // a list without its leading ';'
        {"", "2.26", false, false},
        {";2.26", "", false, true},        // a payload version that does not parse: no question
        {";3.0;x.1", "2.26", false, true}, // nor does a registered one
    };
    for (const Case& c : cases) {
        registrytest::DeleteKeyTree(kCompanyKey);
        if (c.versions) SetVersions(c.versions);
        warnings.Lines.clear();
        EXPECT_EQ(NewerVersionRegistered(c.payload, warnings.Sink()), c.newer)
            << (c.versions ? c.versions : "(no key)") << " / " << c.payload;
        // Compares the whole list, so a second warning for the same row would fail too.
        EXPECT_EQ(warnings.Lines,
                  c.warned ? std::vector<std::string>{"Could not retrieve software version from "
                                                      "Registry."}
                           : std::vector<std::string>{})
            << c.payload;
    }
    // A list that cannot be read as text: the warning, and the question.
    registrytest::SetDword(ProductKey, "Versions", 3);
    warnings.Lines.clear();
    EXPECT_TRUE(NewerVersionRegistered("2.26", warnings.Sink()));
    EXPECT_EQ(warnings.Lines.size(), 1u);
}

// In the first list 9.0 is the 51st version and is ignored, without a warning. Cutting four
// characters takes out one ";1.0", which makes 9.0 the 50th, and it counts.
TEST_F(RegistryTest, OnlyTheFirstFiftyVersionsCount) {
    std::string list;
    for (int i = 0; i < 50; ++i) list += ";1.0";
    SetVersions((list + ";9.0").c_str());
    EXPECT_FALSE(NewerVersionRegistered("2.0", warnings.Sink()));
    SetVersions((list.substr(4) + ";9.0").c_str());
    EXPECT_TRUE(NewerVersionRegistered("2.0", warnings.Sink()));
    EXPECT_TRUE(warnings.Lines.empty());
}

// A user locale with a decimal comma must not change how versions compare.
TEST_F(RegistryTest, CommaLocaleStillReadsVersions) {
    // The setting belongs to the user and outlasts the process, so the old separator is saved
    // before anything is changed.
    char old[16] = "";
    ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old, sizeof old), 0);
    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, ","));
    char now[16] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, now, sizeof now);
    SetVersions(";2.20;2.10");
    // 2.20 is newer than 2.9 by components, but would be older if both were read as decimal
    // fractions.
    bool newer = NewerVersionRegistered("2.9", warnings.Sink());
    bool older = NewerVersionRegistered("2.26", warnings.Sink());
    // Restored before the checks, because a failing ASSERT returns at once and would leave the
    // comma in the user's settings.
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, old);
    // Without this check the test could pass under the old separator and prove nothing.
    ASSERT_STREQ(now, ",") << "the locale did not take the decimal comma";
    EXPECT_TRUE(newer);
    EXPECT_FALSE(older);
    EXPECT_TRUE(warnings.Lines.empty());
}

// The list keeps a leading ';' and gets one separator per item, so a trailing ';' is not doubled.
// A version already listed is added again, unlike a folder in the search path.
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

TEST_F(RegistryTest, SearchPathEntryIsAddedOnce) {
    const std::string entry = SearchPathEntry("C:\\Program Files\\Tarnwick2.26");
    EXPECT_EQ(entry, "\"C:\\Program Files\\Tarnwick2.26\\Bin\";");
    SetPath("C:\\windows\\system32", false);
    UpdateSearchPath("C:\\Program Files\\Tarnwick2.26", warnings.Sink());
    DWORD type = 0;
    // The stored path had no ';' at its end, so one is put in before the entry, which brings its
    // own closing ';'.
    EXPECT_EQ(GetValue(EnvironmentKey, "Path", &type), "C:\\windows\\system32;" + entry);
    EXPECT_EQ(type, DWORD(REG_SZ)) << "a plain string stays plain";

    // Present in another case: left alone.
    SetPath("C:\\x;\"c:\\program files\\tarnwick2.26\\bin\";", true);
    UpdateSearchPath("C:\\Program Files\\Tarnwick2.26", warnings.Sink());
    EXPECT_EQ(GetValue(EnvironmentKey, "Path", &type),
              "C:\\x;\"c:\\program files\\tarnwick2.26\\bin\";");
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    EXPECT_TRUE(warnings.Lines.empty());
}

// A value that is not text is never overwritten. Replacing one is skipped silently, while
// appending to one gives a warning that names the key and the value. Expandable text is appended
// to and stays expandable.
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

// The other items come back unit for unit, whatever their letters; a run that changes
// nothing leaves the key unwritten.
TEST_F(RegistryTest, SearchPathEditsKeepEveryOtherItem) {
    pathtest::PathKeeper keeper;
    // No single legacy Windows code page holds both the Polish and the Chinese letters, so a path
    // converted to one and back would come out changed.
    const std::wstring lodz = L"C:\\Tools\\\u0141\u00F3d\u017A\\bin", tools = L"C:\\\u5DE5\u5177";
    const std::wstring oldEntry = L"\"C:\\Old\\Bin\";", newEntry = L"\"C:\\New\\Bin\";";
    // The registered install path tells which entry is the old one. Only its first occurrence is
    // taken out: the second row keeps the later copy, and the empty item between ";;" as well.
    // Where the new entry is already present, at the start or in the middle, the text stays as it
    // is.
    struct Case {
        const char* installPath; // nullptr: none registered
        DWORD type;
        std::wstring before, after;
    } cases[] = {
        {nullptr, REG_SZ, lodz + L";" + tools, lodz + L";" + tools + L";" + newEntry},
        {"C:\\Old", REG_EXPAND_SZ, lodz + L";;" + oldEntry + tools + L";" + oldEntry,
         lodz + L";;" + tools + L";" + oldEntry + newEntry},
        {"C:\\Old", REG_SZ, tools + L";" + oldEntry + L"%Q%", tools + L";%Q%;" + newEntry},
        {"C:\\New", REG_EXPAND_SZ, newEntry + lodz + L";;", newEntry + lodz + L";;"},
        {nullptr, REG_SZ, lodz + L";" + newEntry + tools, lodz + L";" + newEntry + tools},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Removes the install path of the row before, which would otherwise name an old entry in
        // the rows that register none.
        registrytest::DeleteKeyTree(kCompanyKey);
        if (c.installPath)
            UpdateRegistryValue(ProductKey, "InstallPath", c.installPath, false, false,
                                warnings.Sink());
        pathtest::SetPath(c.type, c.before);
        const ULONGLONG written = pathtest::KeyWriteTime();
        Sleep(20); // a write now would carry a later time
        UpdateSearchPath("C:\\New", warnings.Sink());
        DWORD type = 0;
        EXPECT_TRUE(pathtest::GetPath(&type) == c.after) << "row " << row;
        EXPECT_EQ(type, c.type) << "row " << row;
        // Equal text alone would not show a needless rewrite of the same value, so these rows
        // compare the key's write time too.
        if (c.before == c.after) {
            EXPECT_EQ(pathtest::KeyWriteTime(), written) << "row " << row << " was written";
        }
        ++row;
    }
    EXPECT_TRUE(warnings.Lines.empty());
}

// The round trip between the programs: written by the installer, read by the uninstaller.
TEST(InstallRecordFile, WrittenInOrderAndReadBack) {
    ScratchFolder folder;
    Warnings warnings;
    // A folder without a record gives an empty version and no warning, as the check for no
    // warnings further down confirms.
    EXPECT_EQ(ReadInstalledVersion(folder.Path(), warnings.Sink()), "");
    WriteRecordFile({folder.Path(), "C:\\Start\\Tarnwick-win v2.26",
                     folder.Path() + "\\InstallLog.Txt", "2.26"},
                    warnings.Sink());
    // Compares the complete text, so the order of the keys and the line ends are fixed along with
    // the values.
    EXPECT_EQ(ReadUtf16File(folder / "Install.ini"),
              "[Tarnwick]\r\nInstallationFolder=" + folder.Path() +
                  "\r\nStartMenuFolder=C:\\Start\\Tarnwick-win v2.26\r\nInstallLogFile=" +
                  folder.Path() + "\\InstallLog.Txt\r\nVersion=2.26\r\n");
    EXPECT_EQ(ReadInstalledVersion(folder.Path(), warnings.Sink()), "2.26");
    EXPECT_TRUE(warnings.Lines.empty());

    // What the uninstaller reads back from it.
    const tarnwick::InstallRecord read =
        tarnwick::ReadInstallIni(folder / tarnwick::RecordFileName);
    EXPECT_EQ(read.InstallationFolder, folder.Path());
    EXPECT_EQ(read.StartMenuFolder, "C:\\Start\\Tarnwick-win v2.26");
    EXPECT_EQ(read.InstallLogFile, folder.Path() + "\\InstallLog.Txt");
    EXPECT_EQ(read.Version, "2.26");

    // A folder that cannot hold the file: one warning, nothing else.
    WriteRecordFile({folder / "missing\\deeper", "", "", "2.26"}, warnings.Sink());
    // The list was still empty before this write, so the failure accounts for exactly one warning,
    // and no exception leaves WriteRecordFile.
    EXPECT_EQ(warnings.Lines,
              std::vector<std::string>{"Could not retrieve datafrom Tarnwick.ini."});
}

} // namespace
