/*
 * Decides whether a folder may become the installation folder and words the refusals.
 * RefusedFolderReason goes from broad rules to single folders: network paths, drive roots, the
 * Windows tree, the table of shared folders, and last two Program Files folders known from the
 * environment. The first match supplies the reason, which RefusedFolderMessage builds into the
 * full text. Nothing here looks at what the folder contains.
 */
#include "installer/folderrules.h"

#include "classlib/widetext.h"
#include "classlib/win32/shell.h"
#include "common/win32/folderidentity.h"

#include <windows.h>

#include <iterator>
#include <vector>

namespace setup {

namespace {

// The name completes "it is ...", so it carries its own article or "your", as in "it is your
// Desktop folder".
struct KnownFolder {
    const KNOWNFOLDERID& id;
    const char* name;
};

// Folders that are refused themselves; a folder made below one of them is fine.
const KnownFolder kSharedFolders[] = {
    {FOLDERID_ProgramFiles, "a Program Files folder"},
    {FOLDERID_ProgramFilesX86, "a Program Files folder"},
    {FOLDERID_ProgramFilesX64, "a Program Files folder"},
    {FOLDERID_ProgramFilesCommon, "a Common Files folder"},
    {FOLDERID_ProgramFilesCommonX86, "a Common Files folder"},
    {FOLDERID_ProgramFilesCommonX64, "a Common Files folder"},
    {FOLDERID_ProgramData, "the ProgramData folder"},
    {FOLDERID_UserProfiles, "the folder of the user profiles"},
    {FOLDERID_Profile, "your user profile folder"},
    {FOLDERID_Desktop, "your Desktop folder"},
    {FOLDERID_Documents, "your Documents folder"},
    {FOLDERID_Downloads, "your Downloads folder"},
    {FOLDERID_Music, "your Music folder"},
    {FOLDERID_Pictures, "your Pictures folder"},
    {FOLDERID_Videos, "your Videos folder"},
    {FOLDERID_Favorites, "your Favorites folder"},
    {FOLDERID_Links, "your Links folder"},
    {FOLDERID_Contacts, "your Contacts folder"},
    {FOLDERID_SavedGames, "your Saved Games folder"},
    {FOLDERID_SavedSearches, "your Searches folder"},
    {FOLDERID_SkyDrive, "your OneDrive folder"},
    {FOLDERID_RoamingAppData, "your AppData (Roaming) folder"},
    {FOLDERID_LocalAppData, "your AppData (Local) folder"},
    {FOLDERID_LocalAppDataLow, "your AppData (LocalLow) folder"},
    {FOLDERID_StartMenu, "your Start Menu folder"},
    {FOLDERID_Programs, "your Start Menu's Programs folder"},
    {FOLDERID_Startup, "your Startup folder"},
    {FOLDERID_SendTo, "your SendTo folder"},
    {FOLDERID_Templates, "your Templates folder"},
    {FOLDERID_Public, "the Public folder"},
    {FOLDERID_PublicDesktop, "the Public Desktop folder"},
    {FOLDERID_PublicDocuments, "the Public Documents folder"},
    {FOLDERID_PublicDownloads, "the Public Downloads folder"},
    {FOLDERID_PublicMusic, "the Public Music folder"},
    {FOLDERID_PublicPictures, "the Public Pictures folder"},
    {FOLDERID_PublicVideos, "the Public Videos folder"},
    {FOLDERID_CommonStartMenu, "the common Start Menu folder"},
    {FOLDERID_CommonPrograms, "the common Start Menu's Programs folder"},
    {FOLDERID_CommonStartup, "the common Startup folder"},
};

// A 32-bit setup on 64-bit Windows is not told the 64-bit Program Files folder by the shell.
std::string EnvironmentFolder(const wchar_t* name) {
    // On success the call returns the length without the terminating null; for a value that
    // doesn't fit it returns the size needed, which is at least MAX_PATH. Both that and 0, for an
    // unset variable, give an empty string.
    wchar_t value[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? FromWideText(std::wstring(value, n)) : std::string();
}

} // namespace

std::string RefusedFolderReason(const std::string& folder) {
    using namespace tarnwick;
    // Network paths come first because a share's root is a root folder too, and the drive message
    // below would cut two backslashes out of it instead of a drive such as "C:".
    if (IsUncFolder(folder))
        return IsRootFolder(folder) ? "it is the root of a network share"
                                    : "it is a network (UNC) folder, which the uninstaller "
                                      "cannot remove safely";
    if (IsRootFolder(folder)) return "it is the root folder of drive " + folder.substr(0, 2);
    const std::string windows = KnownFolderPath(FOLDERID_Windows);
    // Unlike the shared folders below, Windows is refused with everything inside it. A failed
    // lookup gives an empty path, which skips this rule.
    if (!windows.empty() && FolderWithin(folder, windows))
        return "it is the Windows folder or a folder inside it";
    // Each folder is looked up and resolved once: under Wine every lookup is a round trip.
    const TFolderKey key(folder);
    // Runs parallel to kSharedFolders: known[i] must belong to row i, since the match takes its
    // name from there. A folder the shell doesn't know therefore still gets its entry rather than
    // being left out.
    std::vector<TFolderKey> known;
    known.reserve(std::size(kSharedFolders));
    for (const KnownFolder& shared : kSharedFolders)
        known.emplace_back(KnownFolderPath(shared.id), TFolderKey::TNames::nAsGiven);
    // By name first, so the reason names the folder as the user spelled it; then by identity,
    // which also finds a known folder reached by another name (a short name, a link).
    for (auto same : {&TFolderKey::SameName, &TFolderKey::Same})
        for (size_t i = 0; i < known.size(); ++i)
            if ((key.*same)(known[i])) return std::string("it is ") + kSharedFolders[i].name;
    // Catches the folders the table's lookups may have missed. These are compared by identity
    // alone, and the Common Files folder is reported as a Program Files folder as well.
    for (const wchar_t* variable : {L"ProgramW6432", L"CommonProgramW6432"})
        if (key.Same(TFolderKey(EnvironmentFolder(variable))))
            return "it is a Program Files folder";
    // Empty means only that no rule here objects; TInstallRun::Begin still asks FolderOwner
    // whether the folder holds foreign files.
    return {};
}

// The reason goes in after a colon and the full stop is added here, so it must be a clause without
// one: "...cannot be the installation folder: it is the root folder of drive D:. Uninstalling..."
std::string RefusedFolderMessage(const std::string& folder, const std::string& reason) {
    return "The folder " + folder + " cannot be the installation folder: " + reason +
           ". Uninstalling Tarnwick removes its folder with everything in it, so please choose a "
           "new folder for Tarnwick alone.";
}

// Begin passes the trimmed text as typed, because NormalFolder has returned empty and there is no
// normal spelling to show.
std::string NotFullPathMessage(const std::string& folder) {
    return "The folder " + folder +
           " is not a full path. Please give the drive and every folder from its root, such as "
           "C:\\Tarnwick.";
}

} // namespace setup
