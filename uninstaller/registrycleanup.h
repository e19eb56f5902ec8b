// Takes this installation's texts out of the search path and the product's registry values.
#pragma once

#include <string>

namespace uninstall {

extern const char* const EnvironmentKey; // addressed from the root of HKEY_LOCAL_MACHINE
extern const char* const ProductKey;

// Removes text from s: every occurrence when all is set, else the first; case-sensitive.
std::string RemoveText(const std::string& s, const std::string& text, bool all);

// Leading and trailing blanks and control characters dropped.
std::string TrimText(const std::string& s);

// The search-path entry the installer appends for a folder: "<folder>\Bin";
std::string SearchPathEntry(const std::string& folder);

// Takes text out of one string value of a key under HKEY_LOCAL_MACHINE and writes the value
// back as a plain string. Does nothing when the key does not open; a value of another type
// raises.
void RemoveFromRegistryValue(const std::string& key, const std::string& name,
                             const std::string& text, bool all);

// The search-path entry out of "Path" (keeping the value's type), the folder out of
// "InstallPath", the version out of "Versions". Raises nothing; stops at the first failure.
void CleanPathAndRegistry(const std::string& folder, const std::string& version);

} // namespace uninstall
