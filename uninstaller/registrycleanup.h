// Takes this installation's texts out of the search path and the product's registry values.
#pragma once

#include <functional>
#include <string>

namespace uninstall {

// The ';'-separated list without its first item equal to item (blanks around items ignored),
// and without the ';' that set that item off. ";2.20;2.26" less "2.26" is ";2.20".
std::string RemoveListItem(const std::string& list, const std::string& item);

// "InstallPath" after this installation is gone: empty when it names folder (trimmed, in any
// letter case), else unchanged.
std::string InstallPathWithout(const std::string& installPath, const std::string& folder);

// Rewrites one value of a key under HKEY_LOCAL_MACHINE as a plain string: its text (empty when
// missing) through change. Does nothing when the key does not open; a value of another type
// raises.
void RemoveFromRegistryValue(const std::string& key, const std::string& name,
                             const std::function<std::string(const std::string&)>& change);

// The search-path entry out of "Path" (keeping the value's type and every other unit; not
// written when it holds no entry), the folder out of
// "InstallPath", the version out of "Versions". Raises nothing; stops at the first failure.
void CleanPathAndRegistry(const std::string& folder, const std::string& version);

} // namespace uninstall
