/*
 * Writes text values under HKEY_LOCAL_MACHINE and edits the search path. UpdateRegistryValue
 * builds the new text and leaves the choice of registry type to WriteByRule. UpdateSearchPath
 * first reads the registered folder, then hands EditSearchPath a function that turns the old path
 * text into the new. Both report trouble through warn and return nothing, so a caller learns of it
 * only there.
 */
#include "installer/registrywriter.h"

#include "classlib/widetext.h"
#include "classlib/win32/registry.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "common/texts.h"
#include "common/win32/pathvalue.h"

namespace setup {

// An existing expandable value stays expandable; an existing value of a non-text type is left
// alone.
static void WriteByRule(TRegistry& reg, const std::string& name, const std::string& text) {
    bool exists = reg.ValueExists(name);
    TRegDataType type = exists ? reg.GetDataType(name) : rdUnknown;
    if (type == rdExpandString)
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
            // Adding "C" to "A;B" gives "A;B;C", to "A;" gives "A;C", and to an empty text ";C".
            if (current.empty() || current.back() != ';') current += ';';
            WriteByRule(reg, name, current + value);
            return;
        }
        if (reg.OpenKey(key, true)) WriteByRule(reg, name, value);
    } catch (const std::exception&) {
        warn("Could not write to registry." + key + "," + name);
    }
}

void UpdateSearchPath(const std::string& folder, const WarningSink& warn) {
    std::string old;
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(tarnwick::ProductKey, false))
            old = reg.ReadString(tarnwick::InstallPathValue);
    } catch (const std::exception&) {
        warn("Could not open registry.");
        // Without the registered folder the old entry could not be taken out, so the path is left
        // as it is.
        return;
    }
    const std::wstring entry = ToWideText(tarnwick::SearchPathEntry(folder));
    const std::wstring oldEntry = ToWideText(tarnwick::SearchPathEntry(old));
    const auto edit = [&](const std::wstring& path) {
        std::wstring result = path;
        // With no registered folder there is nothing to remove. The comparison is exact, so a
        // folder that differs only in case has its old entry taken out.
        if (!old.empty() && oldEntry != entry)
            result = tarnwick::RemovePathItem(result, oldEntry.substr(0, oldEntry.size() - 1));
        // Returns result, not path, so a removal made above is kept even when nothing needs
        // adding.
        if (tarnwick::ContainsNoCaseWide(result, entry)) return result;
        return tarnwick::AppendPathItem(result, entry);
    };
    const tarnwick::PathEditResult result = tarnwick::EditSearchPath(edit);
    // Just these two outcomes warn; any other result is accepted silently.
    if (result == tarnwick::PathEditResult::NoKey || result == tarnwick::PathEditResult::Failed)
        warn(std::string("Could not write to registry.") + tarnwick::EnvironmentKey + "," +
             tarnwick::PathValue);
}

} // namespace setup
