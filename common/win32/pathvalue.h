// The system search path as the registry holds it: UTF-16 text of type REG_EXPAND_SZ or
// REG_SZ, read and written unexpanded through the W calls, so items of other programs keep
// every code unit (unpaired surrogates included) whatever the code page.
#pragma once

#include <functional>
#include <string>

namespace tarnwick {

enum class PathEditResult {
    Unchanged, // the edit gave the same text: nothing was written
    Written,
    NoKey,  // the Environment key does not open
    Failed, // a read or write failed, or the value is not text
};

using PathEdit = std::function<std::wstring(const std::wstring&)>;

// Reads "Path" under HKLM\...\Environment (missing reads as empty), applies edit and writes
// the result back with the value's own type (REG_EXPAND_SZ for a new value) only when it
// differs from what was read.
PathEditResult EditSearchPath(const PathEdit& edit);

// The same for any value below HKEY_LOCAL_MACHINE; key from the root, with or without '\'.
PathEditResult EditRegistryText(const std::wstring& key, const std::wstring& name,
                                const PathEdit& edit);

// True when text holds part with letter case ignored (the system's upper-casing, unit for
// unit).
bool ContainsNoCaseWide(const std::wstring& text, const std::wstring& part);

} // namespace tarnwick
