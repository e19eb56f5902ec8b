/*
 * Checks how an uninstall cleans the registry and which folders and log entries it may touch. The
 * list, path and guard functions take text and are called directly, with tables of inputs and
 * expected results. CleanPathAndRegistry works on registry values instead, so its tests write
 * Path, InstallPath and Versions, call it, then read back both the text and the type. Those tests
 * share a fixture that names the three values to its sandbox before a test body writes anything.
 */
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "uninstaller/registrycleanup.h"
#include "uninstaller/removalguards.h"

#include "testsupport/registrysandbox.h"
#include "testsupport/searchpathvalue.h"

#include <gtest/gtest.h>

using namespace uninstall;
using namespace registrytest;

namespace {

const char* const Env = tarnwick::EnvironmentKey;
const char* const Product = tarnwick::ProductKey;
const std::string Folder = "C:\\Program Files\\Tarnwick2.26";
// The item as it stands in Path: the Bin folder in quotes, with its closing semicolon. Taking out
// exactly this text leaves the items on either side still separated.
const std::string Entry = "\"C:\\Program Files\\Tarnwick2.26\\Bin\";";

class RegistryCleanup : public ::testing::Test {
protected:
    RegistryCleanup() {
        guard.Keep(Env, "Path");
        guard.Keep(Product, "InstallPath");
        guard.Keep(Product, "Versions");
    }
    RegistrySandbox guard;
};

} // namespace

// Items are compared whole, so removing 2.26 from ";2.260;2.26" leaves ";2.260". One match goes
// per call: ";2.26;2.26" keeps one. The item's separator goes with it ("2.26;2.20" gives "2.20"),
// blanks around an item are ignored, and an empty version removes nothing.
TEST(RegistryItems, VersionsLoseOneWholeItem) {
    struct Case {
        const char *list, *version, *expected;
    } cases[] = {
        {";2.20;2.26", "2.26", ";2.20"},   {";2.26;2.26", "2.26", ";2.26"},
        {";2.260;2.26", "2.26", ";2.260"}, {";2.260", "2.26", ";2.260"},
        {";2.26;2.20", "2.26", ";2.20"},   {"2.26", "2.26", ""},
        {"2.26;2.20", "2.26", "2.20"},     {";2.20", "", ";2.20"},
        {";2.20; 2.26 ", "2.26", ";2.20"}, {"", "2.26", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveListItem(c.list, c.version), c.expected) << c.list << " - " << c.version;
}

// The whole value is compared, ignoring letter case and outer blanks. "C:\T;C:\T" is therefore not
// the folder C:\T and stays as it is, and so does the longer name C:\T2.
TEST(RegistryItems, InstallPathEmptiedOnlyWhenItIsTheFolder) {
    struct Case {
        const char *installPath, *folder, *expected;
    } cases[] = {
        {"C:\\T", "C:\\T", ""},
        {"c:\\t ", " C:\\T", ""},
        {"C:\\T2", "C:\\T", "C:\\T2"},
        {"C:\\T;C:\\T", "C:\\T", "C:\\T;C:\\T"},
        {"D:\\Other", "C:\\T", "D:\\Other"},
        {"", "C:\\T", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallPathWithout(c.installPath, c.folder), c.expected) << c.installPath;
}

TEST_F(RegistryCleanup, TakesTheInstallationOutAndKeepsTypes) {
    // The entry stands twice, in the middle and at the end, and %SystemRoot% is unexpanded.
    // Reading the value expanded, or writing it back as REG_SZ, would fail the checks below.
    SetValue(Env, "Path", REG_EXPAND_SZ, "%SystemRoot%;C:\\WINNT;" + Entry + "D:\\x;" + Entry);
    SetValue(Product, "InstallPath", REG_SZ, Folder + ";" + Folder);
    SetValue(Product, "Versions", REG_SZ, ";2.26;2.26");

    CleanPathAndRegistry(Folder, "2.26");

    DWORD type;
    EXPECT_EQ(GetValue(Env, "Path", &type), "%SystemRoot%;C:\\WINNT;D:\\x;" + Entry)
        << "only the first entry goes";
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(GetValue(Product, "InstallPath", &type), Folder + ";" + Folder) << "not this folder";
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(GetValue(Product, "Versions", &type), ";2.26");

    // A plain string stays plain; a path without the entry is written back unchanged.
    SetValue(Env, "Path", REG_SZ, "C:\\WINNT;\"c:\\program files\\tarnwick2.26\\Bin\";");
    CleanPathAndRegistry(Folder, "2.26");
    // Unlike InstallPath, the Path entry is matched with its letter case, so the lower-case
    // spelling is not taken for the entry.
    EXPECT_EQ(GetValue(Env, "Path", &type), "C:\\WINNT;\"c:\\program files\\tarnwick2.26\\Bin\";");
    EXPECT_EQ(type, DWORD(REG_SZ));
}

// Other programs' items, in letters of no single code page, come back unit for unit; a path
// without the entry is not written.
TEST_F(RegistryCleanup, SearchPathKeepsEveryOtherUnit) {
    pathtest::PathKeeper keeper;
    // Holds Polish and Chinese letters, an empty item between two semicolons, and a lone low
    // surrogate. The surrogate is not valid UTF-16, so a round trip through UTF-8 or a code page
    // would lose it.
    const std::wstring others = L"C:\\Tools\\\u0141\u00F3d\u017A\\bin;;C:\\\u5DE5\u5177;C:\\\xDC00";
    const std::wstring entry = L"\"C:\\Program Files\\Tarnwick2.26\\Bin\";";
    for (DWORD type : {DWORD(REG_SZ), DWORD(REG_EXPAND_SZ)}) {
        pathtest::SetPath(type, others + L";" + entry + L"D:\\x");
        CleanPathAndRegistry(Folder, "2.26");
        DWORD after = 0;
        EXPECT_TRUE(pathtest::GetPath(&after) == others + L";D:\\x");
        EXPECT_EQ(after, type);

        // The second call finds no entry left, so the key's write time must not move. Comparing
        // the text alone could not tell an identical rewrite from no write.
        const ULONGLONG written = pathtest::KeyWriteTime();
        Sleep(20); // a write now would carry a later time
        CleanPathAndRegistry(Folder, "2.26");
        EXPECT_TRUE(pathtest::GetPath(&after) == others + L";D:\\x");
        EXPECT_EQ(pathtest::KeyWriteTime(), written);
    }
}

TEST_F(RegistryCleanup, MissingValuesAreCreatedEmpty) {
    HKEY h;
    // The key itself must exist while both values are absent. The results of the deletions are
    // ignored because a value may already be missing.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Relative(Product).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegDeleteValueA(h, "InstallPath");
    RegDeleteValueA(h, "Versions");
    RegCloseKey(h);
    CleanPathAndRegistry(Folder, "2.26");
    DWORD type;
    EXPECT_EQ(GetValue(Product, "InstallPath", &type), "");
    // An empty text could also come from a failed read; the type shows that a string value was
    // really created.
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(GetValue(Product, "Versions", &type), "");
}

// A REG_DWORD in Versions cannot be handled as a list. The error must stay inside
// CleanPathAndRegistry, and Path and InstallPath must be cleaned all the same.
TEST_F(RegistryCleanup, NumericVersionsStopsTheStepAfterTheOthers) {
    SetValue(Env, "Path", REG_SZ, "C:\\WINNT;" + Entry);
    SetValue(Product, "InstallPath", REG_SZ, Folder);
    SetDword(Product, "Versions", 226);
    EXPECT_NO_THROW(CleanPathAndRegistry(Folder, "2.26"));
    DWORD type;
    EXPECT_EQ(GetValue(Env, "Path", &type), "C:\\WINNT;");
    EXPECT_EQ(GetValue(Product, "InstallPath", &type), "");
    GetValue(Product, "Versions", &type);
    EXPECT_EQ(type, DWORD(REG_DWORD)) << "left as it was";
}

TEST(InstallPaths, EntriesThatLeaveTheFolderAreRecognised) {
    for (const char* inside : {"bin/tool.exe", "doc\\My", "", "a/./b", "file..txt", "..a/b", ".x"})
        EXPECT_TRUE(EntryStaysInside(inside)) << inside;
    // The decision is strict about form: "bin/.." is refused although it only leads back to the
    // folder, and a part made of three dots is refused too. A colon rules out drives as well as
    // streams, while names that merely begin with dots, such as "..a/b", pass above.
    for (const char* outside :
         {"../outside.txt", "..\\..\\outside.txt", "bin/../../x", "..", "/etc/x", "\\x",
          "\\\\server\\share\\x", "C:\\x", "D:x", "a.txt:stream", "bin/.../x", "bin/.."})
        EXPECT_FALSE(EntryStaysInside(outside)) << outside;
}

TEST(InstallPaths, OnlyAFullStartMenuFolderIsUsed) {
    for (const char* usable :
         {"C:\\Users\\Menu\\Tarnwick-win v2.26", "c:/menu/", "\\\\srv\\share\\Menu"})
        EXPECT_TRUE(StartMenuFolderUsable(usable)) << usable;
    // A usable path needs a drive or a share and at least one folder below it. "C:Menu" fails
    // because Windows resolves it against the current folder of that drive.
    for (const char* unusable :
         {"", "Menu", "\\Menu", "/Menu", "C:", "C:\\", "C:Menu", "\\\\srv\\share"})
        EXPECT_FALSE(StartMenuFolderUsable(unusable)) << unusable;
}

TEST(InstallPaths, RecordMustDescribeTheProgramsOwnFolder) {
    const std::string own = "C:\\Program Files\\Tarnwick2.26\\";
    struct Case {
        const char* recorded;
        TRecordProblem expected;
    } cases[] = {
        {"C:\\Program Files\\Tarnwick2.26", TRecordProblem::rpNone},
        {"c:/program files/TARNWICK2.26/", TRecordProblem::rpNone},
        {"", TRecordProblem::rpEmpty},
        {"C:\\", TRecordProblem::rpDriveRoot},
        {"C:", TRecordProblem::rpDriveRoot},
        {"\\", TRecordProblem::rpDriveRoot},
        {"\\\\server\\share", TRecordProblem::rpDriveRoot},
        {"C:\\Program Files", TRecordProblem::rpOtherFolder},
        {"C:\\Program Files\\Tarnwick2.26\\..", TRecordProblem::rpOtherFolder},
        {"C:\\Program Files\\Tarnwick2.26\" & del x & \"", TRecordProblem::rpUnsafeCharacter},
        {"C:\\Program Files\\Tarnwick2.26\r\nrmdir C:\\", TRecordProblem::rpUnsafeCharacter},
    };
    // Letter case, slash direction and a closing slash make no difference, but ".." is resolved,
    // so the own folder followed by ".." counts as its parent. Quotes and line breaks get their
    // own result: in a batch file a quote would end the quoted path and a line break would start a
    // new command.
    for (const Case& c : cases)
        EXPECT_EQ(CheckInstallationFolder(c.recorded, own), c.expected) << c.recorded;
}
