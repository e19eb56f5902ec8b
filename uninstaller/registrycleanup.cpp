#include "uninstaller/registrycleanup.h"

#include "classlib/win32/registry.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "common/texts.h"

namespace uninstall {

std::string RemoveText(const std::string& s, const std::string& text, bool all) {
    if (text.empty()) return s;
    std::string result;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(text, from);
        if (at == std::string::npos) break;
        result.append(s, from, at - from);
        from = at + text.size();
        if (!all) break;
    }
    result.append(s, from, std::string::npos);
    return result;
}

void RemoveFromRegistryValue(const std::string& key, const std::string& name,
                             const std::string& text, bool all) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(key, true)) return;
    registry.WriteString(name, RemoveText(registry.ReadString(name), text, all));
}

void CleanPathAndRegistry(const std::string& folder, const std::string& version) {
    try {
        using namespace tarnwick;
        std::string trimmed = Trim(folder);
        {
            TRegistry registry;
            registry.SetRootKey(HKEY_LOCAL_MACHINE);
            if (registry.OpenKey(EnvironmentKey, false)) {
                std::string path =
                    RemoveText(registry.ReadString(PathValue), SearchPathEntry(trimmed), false);
                if (registry.GetDataType(PathValue) == rdExpandString)
                    registry.WriteExpandString(PathValue, path);
                else
                    registry.WriteString(PathValue, path);
            }
        }
        RemoveFromRegistryValue(ProductKey, InstallPathValue, trimmed, true);
        RemoveFromRegistryValue(ProductKey, VersionsValue, version, false);
    } catch (const std::exception&) {
        // The run goes on to the broadcast and the script whatever the registry holds.
    }
}

} // namespace uninstall
