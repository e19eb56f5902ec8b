// Takes this installation's texts out of the search path and the product's registry values.
#pragma once

#include <string>

namespace uninstall {

// Removes text from s: every occurrence when all is set, else the first; case-sensitive.
std::string RemoveText(const std::string& s, const std::string& text, bool all);

// Takes text out of one string value of a key under HKEY_LOCAL_MACHINE and writes the value
// back as a plain string. Does nothing when the key does not open; a value of another type
// raises.
void RemoveFromRegistryValue(const std::string& key, const std::string& name,
                             const std::string& text, bool all);

// The search-path entry out of "Path" (keeping the value's type), the folder out of
// "InstallPath", the version out of "Versions". Raises nothing; stops at the first failure.
void CleanPathAndRegistry(const std::string& folder, const std::string& version);

} // namespace uninstall
