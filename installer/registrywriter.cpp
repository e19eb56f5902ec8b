#include "installer/registrywriter.h"

#include "classlib/win32/registry.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "common/texts.h"

namespace setup {

// An existing expandable value stays expandable, and "PATH" always is one; an existing value
// of a non-text type is left alone.
static void WriteByRule(TRegistry& reg, const std::string& name, const std::string& text) {
    bool exists = reg.ValueExists(name);
    TRegDataType type = exists ? reg.GetDataType(name) : rdUnknown;
    if (type == rdExpandString || tarnwick::SameTextNoCase(tarnwick::Trim(name), "PATH"))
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
            if (skipIfPresent && tarnwick::ContainsNoCase(current, value)) return;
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
        if (!reg.OpenKey(tarnwick::ProductKey, false)) return;
        const std::string old = reg.ReadString(tarnwick::InstallPathValue);
        reg.CloseKey();
        if (!reg.OpenKey(tarnwick::EnvironmentKey, false)) return;
        reg.WriteExpandString(tarnwick::PathValue,
                              tarnwick::RemovePathEntry(reg.ReadString(tarnwick::PathValue), old));
    } catch (const std::exception&) {
        warn("Could not open registry.");
    }
}

} // namespace setup
