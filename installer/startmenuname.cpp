/*
 * Decides whether a typed name can serve as the Start Menu folder: first by its form, then against
 * the shell's own folders, both a fixed list of English names and the names this machine gives
 * some of them. Nothing here trims the name, so the caller must do it first.
 */
#include "installer/startmenuname.h"

#include "classlib/win32/shell.h"
#include "common/texts.h"

namespace setup {

namespace {

// Folders the shell or Windows itself keeps below the programs folder; shortcuts in Startup
// would start at every logon.
const char* const kShellFolders[] = {
    "Startup",
    "Administrative Tools",
    "Accessories",
    "System Tools",
    "Maintenance",
    "Accessibility",
    "Windows PowerShell",
    "Windows Accessories",
    "Windows System",
    "Windows Ease of Access",
    "Windows Administrative Tools",
};

std::string LastPart(const std::string& path) {
    return path.substr(path.find_last_of('\\') + 1);
}

bool IsShellFolder(const std::string& name) {
    for (const char* shell : kShellFolders)
        if (tarnwick::SameTextNoCase(name, shell)) return true;
    // The localised names of this machine's startup folders.
    for (int csidl : {CSIDL_COMMON_STARTUP, CSIDL_STARTUP, CSIDL_COMMON_ADMINTOOLS}) {
        std::string folder = LastPart(SpecialFolderPath(csidl));
        // An empty path gives an empty last part, which names no folder and is skipped.
        if (!folder.empty() && tarnwick::SameTextNoCase(name, folder)) return true;
    }
    return false;
}

} // namespace

bool StartMenuNameUsable(const std::string& name) {
    // The empty test comes first, since back() on an empty string is undefined.
    if (name.empty() || name.back() == '.') return false; // also "." and ".."
    // Unsigned, because a plain char can be negative from 0x80 up, and accented letters would then
    // be refused as control characters.
    for (unsigned char c : name)
        if (c < ' ' || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
            return false;
    return !IsShellFolder(name);
}

std::string BadStartMenuNameMessage(const std::string& name) {
    return "The Start Menu folder name \"" + name +
           "\" cannot be used. Please type a name that is not empty, has none of the characters "
           "\\ / : * ? \" < > |, does not end in a dot and is not one of the Start Menu's own "
           "folders such as Startup.";
}

} // namespace setup
