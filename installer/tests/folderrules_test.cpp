// Folders that can never be an installation folder, and the folders below them that can.
#include "installer/folderrules.h"

#include "classlib/win32/shell.h"
#include "common/win32/folderidentity.h"

#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Normalises the typed path before asking for the reason, so the cases can use slashes, dots and
// other spellings. An empty result means the folder is accepted.
std::string Refusal(const std::string& typed) {
    return setup::RefusedFolderReason(tarnwick::NormalFolder(typed));
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, hence the cast for bytes from 0x80
    // up.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The shared folders are refused only as themselves, the Windows folder with everything below it.
// The variants in upper case, with a trailing backslash or with \Tarnwick\.. must all come out as
// the same Desktop folder, while c:/ keeps its small letter in the reason.
TEST(RefusedFolders, SharedFoldersThemselvesAndTheWindowsTree) {
    const std::string desktop = KnownFolderPath(FOLDERID_Desktop);
    const std::string windows = KnownFolderPath(FOLDERID_Windows);
    // Both paths are also joined with further text below; an empty one would turn into a different
    // path, such as \System32\Tarnwick, and test something else.
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(windows.empty());
    const struct {
        std::string folder;
        const char* reason;
    } cases[] = {
        {"C:\\", "it is the root folder of drive C:"},
        {"c:/", "it is the root folder of drive c:"},
        {"\\\\server\\share", "it is the root of a network share"},
        {"\\\\server\\share\\Tarnwick", "it is a network (UNC) folder"},
        {windows, "it is the Windows folder or a folder inside it"},
        {windows + "\\System32\\Tarnwick", "it is the Windows folder or a folder inside it"},
        {desktop, "it is your Desktop folder"},
        {Upper(desktop) + "\\", "it is your Desktop folder"},
        {desktop + "\\Tarnwick\\..", "it is your Desktop folder"},
        {KnownFolderPath(FOLDERID_Documents), "it is your Documents folder"},
        {KnownFolderPath(FOLDERID_Downloads), "it is your Downloads folder"},
        {KnownFolderPath(FOLDERID_Music), "it is your Music folder"},
        {KnownFolderPath(FOLDERID_Pictures), "it is your Pictures folder"},
        {KnownFolderPath(FOLDERID_Videos), "it is your Videos folder"},
        {KnownFolderPath(FOLDERID_Profile), "it is your user profile folder"},
        {KnownFolderPath(FOLDERID_RoamingAppData), "it is your AppData (Roaming) folder"},
        {KnownFolderPath(FOLDERID_LocalAppData), "it is your AppData (Local) folder"},
        {SpecialFolderPath(CSIDL_PROGRAM_FILES), "it is a Program Files folder"},
        {KnownFolderPath(FOLDERID_ProgramData), "it is the ProgramData folder"},
    };
    for (const auto& c : cases) {
        // A known folder the system does not report would give an empty path; this stops the test
        // there and names the reason it belongs to.
        ASSERT_FALSE(c.folder.empty()) << c.reason;
        // rfind with position 0 is a starts-with test: it gives 0 when the refusal begins with the
        // reason, whatever follows, and npos when the folder was accepted.
        EXPECT_EQ(Refusal(c.folder).rfind(c.reason, 0), 0u)
            << c.folder << ": " << Refusal(c.folder);
    }
}

// The counterpart of the test above: one level below a shared folder is enough to be accepted.
// C:\WindowsTarnwick guards against a bare prefix comparison, which would take it for part of
// C:\Windows.
TEST(RefusedFolders, AFolderOfItsOwnBelowThemIsFine) {
    ScratchFolder scratch;
    for (const std::string& folder :
         {KnownFolderPath(FOLDERID_Documents) + "\\Tarnwick",
          KnownFolderPath(FOLDERID_Desktop) + "\\Tarnwick",
          SpecialFolderPath(CSIDL_PROGRAM_FILES) + "\\Tarnwick2.26",
          KnownFolderPath(FOLDERID_LocalAppData) + "\\Programs\\Tarnwick", scratch / "Tarnwick",
          std::string("C:\\Tarnwick"), std::string("C:\\WindowsTarnwick")})
        EXPECT_EQ(Refusal(folder), "") << folder;
}

TEST(RefusedFolders, TheMessagesNameTheFolderAndWhy) {
    // The message adds its own full stop after the reason, so a reason is passed without one:
    // "drive C:" becomes "drive C:." in the text.
    EXPECT_EQ(setup::RefusedFolderMessage("C:\\", "it is the root folder of drive C:"),
              "The folder C:\\ cannot be the installation folder: it is the root folder of drive "
              "C:. Uninstalling Tarnwick removes its folder with everything in it, so please "
              "choose a new folder for Tarnwick alone.");
    // C:Tarnwick has a drive but no backslash after it, so Windows would resolve it against the
    // current folder of that drive.
    EXPECT_EQ(setup::NotFullPathMessage("C:Tarnwick"),
              "The folder C:Tarnwick is not a full path. Please give the drive and every folder "
              "from its root, such as C:\\Tarnwick.");
}

} // namespace
