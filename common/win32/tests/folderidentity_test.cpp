// The one spelling of a folder and the sameness of two folders, against the real file system.
#include "common/win32/folderidentity.h"

#include "testsupport/scratch.h"

#include <gtest/gtest.h>

using namespace tarnwick;

// Drive-relative covers two cases: "C:Tarnwick" hangs on the current folder of drive C, and
// "\Tarnwick" on the current drive. Neither names one fixed folder, though both look nearly full.
TEST(FolderIdentity, FormOfTheTypedText) {
    const struct {
        const char* typed;
        TPathForm form;
    } cases[] = {
        {"C:\\Tarnwick", TPathForm::pfFull},
        {"c:/Tarnwick", TPathForm::pfFull},
        {"C:\\", TPathForm::pfFull},
        {"\\\\server\\share\\x", TPathForm::pfFull},
        {"", TPathForm::pfEmpty},
        {"Tarnwick", TPathForm::pfRelative},
        {".\\Tarnwick", TPathForm::pfRelative},
        {"..\\Tarnwick", TPathForm::pfRelative},
        {"C:Tarnwick", TPathForm::pfDriveRelative},
        {"C:", TPathForm::pfDriveRelative},
        {"\\Tarnwick", TPathForm::pfDriveRelative},
        {"/Tarnwick", TPathForm::pfDriveRelative},
    };
    for (const auto& c : cases) EXPECT_EQ(PathFormOf(c.typed), c.form) << c.typed;
}

// The parts are resolved in the text, and ".." stops at the root: in "C:\TarnA\x\..\..\..\y" the
// first takes away x, the second TarnA, and the third finds nothing left, which gives "C:\y". Dots
// and spaces at the end go, and so does a closing backslash, except in the root "C:\", which needs
// it to stay a full path.
TEST(FolderIdentity, NormalFormOfAFolder) {
    const struct {
        const char* typed;
        const char* normal;
    } cases[] = {
        {"C:\\Program Files\\..\\TarnDots", "C:\\TarnDots"},
        {"C:/TarnA/./x//y/", "C:\\TarnA\\x\\y"},
        {"C:\\TarnA\\\\", "C:\\TarnA"},
        {"C:\\TarnA\\x\\..\\..\\..\\y", "C:\\y"},
        {"C:\\TarnA.", "C:\\TarnA"},
        {"C:\\TarnA  ", "C:\\TarnA"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"C:\\..", "C:\\"},
        {"\\\\server\\share\\a\\..\\b\\", "\\\\server\\share\\b"},
        // Not a full path: no normal form, whatever the current folder is.
        {"Tarnwick", ""},
        {"..\\Tarnwick", ""},
        {"C:Tarnwick", ""},
        {"\\Tarnwick", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalFolder(c.typed), c.normal) << c.typed;
}

TEST(FolderIdentity, SamenessIsOrdinalAndIgnoresCaseOnly) {
    // Creating all four folders is a check in itself: if the file system took the two names of a
    // pair as equal, the second CreateDirectoryW would fail because the folder exists.
    ScratchFolder root;
    // The letter AE and a soft hyphen (UTF-8): a linguistic comparison takes both pairs as
    // equal, the file system keeps them apart.
    for (const char* name : {"\xC3\x86", "AE", "Tar\xC2\xADn", "Tarn"})
        ASSERT_TRUE(CreateDirectoryW(ToWideText(root / name).c_str(), nullptr)) << name;
    // The rows are joined with the scratch folder at run time, so they hold strings of their own;
    // pointers into those temporary texts would dangle. The "x\..\tarn" row needs no folder x, and
    // the Missing rows show that folders which do not exist are compared by their spelling.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {root / "Tarn", root / "Tarn", true},
        {root / "Tarn", root / "TARN\\", true},
        {root / "Tarn", root / "x\\..\\tarn", true},
        {"C:\\Program Files\\Missing", "c:/program files/MISSING/", true},
        {root / "\xC3\x86", root / "AE", false},
        {root / "Tar\xC2\xADn", root / "Tarn", false},
        {"C:\\Missing\\\xC3\x86", "C:\\Missing\\AE", false},
        {root / "Tarn", root.Path(), false},
        {"Tarn", "Tarn", false}, // relative: names no folder of its own
    };
    for (const auto& c : cases) EXPECT_EQ(SameFolder(c.a, c.b), c.same) << c.a << " | " << c.b;
}

// The name has 25 characters and spaces, so it cannot serve as its own 8.3 name. Case and
// separators cannot make the two spellings equal; the file system has to be asked for the long
// name.
TEST(FolderIdentity, AShortNameIsTheSameFolderAsItsLongName) {
    ScratchFolder root;
    const std::string longName = root / "Tarnwick long folder name";
    ASSERT_TRUE(CreateDirectoryW(ToWideText(longName).c_str(), nullptr));
    wchar_t wideShort[MAX_PATH];
    // GetShortPathNameW looks the folder up on the disk, so the folder has to be created first; 0
    // means the call failed.
    const DWORD n = GetShortPathNameW(ToWideText(longName).c_str(), wideShort, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::string shortName = FromWideText(wideShort);
    // On a volume that keeps no short names the call hands back the long one, and the checks below
    // would then compare a name with itself.
    ASSERT_NE(shortName, longName) << "no short name to compare";
    EXPECT_TRUE(SameFolder(shortName, longName));
    EXPECT_EQ(NormalFolder(shortName), longName);
}

// A folder counts as within itself, as the second row shows. The match is by whole names:
// "C:\WindowsApps" begins with the letters of "C:\Windows" but is its neighbour. Dots are resolved
// first, so "C:\Windows\..\Tarn" is "C:\Tarn" and lies outside.
TEST(FolderIdentity, WithinAFolder) {
    const struct {
        const char* folder;
        const char* parent;
        bool within;
    } cases[] = {
        {"C:\\Windows\\System32", "C:\\Windows", true},
        {"c:\\WINDOWS", "C:\\Windows\\", true},
        {"C:\\Windows\\..\\Tarn", "C:\\Windows", false},
        {"C:\\WindowsApps", "C:\\Windows", false},
        {"C:\\Tarn", "C:\\", true},
        {"C:\\", "C:\\Windows", false},
        {"Windows", "C:\\Windows", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderWithin(c.folder, c.parent), c.within) << c.folder << " | " << c.parent;
}
