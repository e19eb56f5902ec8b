// Checks that keep the removal inside the installation folder whatever the record says.
#pragma once

#include <string>

namespace uninstall {

// '/' turned into '\' and trailing '\' dropped, so two spellings of a folder compare equal.
std::string NormalizeFolder(const std::string& folder);

// Why a record cannot be used for this folder; empty when it can.
enum class TRecordProblem { rpNone, rpEmpty, rpDriveRoot, rpUnsafeCharacter, rpOtherFolder };

// The recorded installation folder must be the program's own folder, not a root, and hold no
// character that could break out of the quoted argument of the removal script.
TRecordProblem CheckInstallationFolder(const std::string& recorded, const std::string& ownFolder);

// True when the recorded Start Menu folder is a full path below a drive or share: an empty or
// relative one would send the shortcut deletions to the current folder or the drive's root.
bool StartMenuFolderUsable(const std::string& recorded);

// True when an install log entry (relative, '/' or '\' separated) stays below the folder it
// is joined to: no leading separator, no drive colon or stream name, no '..' segment.
bool EntryStaysInside(const std::string& entry);

} // namespace uninstall
