// One spelling of a folder, and when two spellings name the same folder. setup.exe records the
// normal form; Uninstall.exe compares its own folder with the record by the same rules.
#pragma once

#include <string>

namespace tarnwick {

// How a folder's text stands before it is resolved.
enum class TPathForm {
    pfFull,          // "C:\..." or "C:/...", or a "\\server\share\..." name
    pfEmpty,         // nothing typed
    pfRelative,      // "Tarnwick", ".\Tarnwick": depends on the current folder
    pfDriveRelative, // "C:Tarnwick", "\Tarnwick": depends on the current drive or its folder
};

TPathForm PathFormOf(const std::string& folder);

// The full path as the file system resolves it: '\' separators, no "." or ".." segment, no
// doubled separator, no trailing separator (a drive root keeps "C:\"), a name's trailing dots
// and blanks dropped, and short 8.3 names of an existing folder made long. Empty when the
// text is not a full path.
std::string NormalFolder(const std::string& folder);

// True when "\\" begins the folder: a share, or a device name.
bool IsUncFolder(const std::string& normalFolder);
// True for "C:\" and for "\\server\share".
bool IsRootFolder(const std::string& normalFolder);

// True when the normal forms of both are equal under ordinal comparison that ignores case.
bool SameFolderName(const std::string& a, const std::string& b);

// True when both texts name the same folder: equal normal forms under ordinal comparison that
// ignores case, or, when both exist, the same folder on the same volume (a short name and its
// long one). Letters that only look or sort alike (Æ and AE) are different folders.
bool SameFolder(const std::string& a, const std::string& b);

// True when folder is parent or lies below it (normal forms, ordinal, case ignored).
bool FolderWithin(const std::string& folder, const std::string& parent);

} // namespace tarnwick
