// Deletions below an installation folder never pass through a link: a junction, symbolic link
// or mount point planted below it would lead them to another folder's files. A link itself is
// removed as the object it is (the link, not its target).
#pragma once

#include <string>

namespace tarnwick {

// True for a file or folder that is a reparse point; false for one that cannot be queried.
bool IsReparsePoint(const std::string& path);

// True when a folder on the way from folder to folder\relative (the last part itself not
// counted) is a reparse point. relative uses '\' separators.
bool CrossesReparsePoint(const std::string& folder, const std::string& relative);
bool CrossesReparsePoint(const std::wstring& folder, const std::wstring& relative);

} // namespace tarnwick
