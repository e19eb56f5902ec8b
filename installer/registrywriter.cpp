#include "installer/registrywriter.h"

#include "classlib/win32/registry.h"
#include "installer/texts.h"

namespace setup {

const char* const kEnvironmentKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

std::string SearchPathEntry(const std::string& folder) {
    return "\"" + folder + "\\Bin\";";
}

// An existing expandable value stays expandable, and "PATH" always is one; an existing value
// of a non-text type is left alone.
static void WriteByRule(TRegistry& reg, const std::string& name, const std::string& text) {
    bool exists = reg.ValueExists(name);
    TRegDataType type = exists ? reg.GetDataType(name) : rdUnknown;
    if (type == rdExpandString || SameTextNoCase(Trim(name), "PATH"))
        reg.WriteExpandString(name, text);
    else if (type == rdString || !exists)
        reg.WriteString(name, text);
}

void UpdateRegistryValue(const std::string& key, const std::string& name, const std::string& value,
                         bool append, bool skipIfPresent, const WarningSink& warn) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (append && reg.OpenKey(key, true)) {
            std::string current = reg.ReadString(name);
            if (skipIfPresent && ContainsNoCase(current, value)) return;
            if (current.empty() || current.back() != ';') current += ';';
            WriteByRule(reg, name, current + value);
            return;
        }
        if (reg.OpenKey(key, true)) WriteByRule(reg, name, value);
    } catch (const std::exception&) {
        warn("Could not write to registry." + key + "," + name);
    }
}

void RemoveOldPathEntry(const WarningSink& warn) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(kProductKey, false)) return;
        std::string old = SearchPathEntry(reg.ReadString("InstallPath"));
        reg.CloseKey();
        if (!reg.OpenKey(kEnvironmentKey, false)) return;
        std::string path = reg.ReadString("Path");
        size_t at = path.find(old);
        if (at != std::string::npos) path.erase(at, old.size());
        reg.WriteExpandString("Path", path);
    } catch (const std::exception&) {
        warn("Could not open registry.");
    }
}

} // namespace setup
