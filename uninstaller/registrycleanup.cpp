#include "uninstaller/registrycleanup.h"

#include "classlib/win32/registry.h"

namespace uninstall {

const char* const EnvironmentKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char* const ProductKey = "SOFTWARE\\Quarnel\\Tarnwick";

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

std::string TrimText(const std::string& s) {
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

std::string SearchPathEntry(const std::string& folder) {
    return "\"" + TrimText(folder) + "\\Bin\";";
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
        std::string trimmed = TrimText(folder);
        {
            TRegistry registry;
            registry.SetRootKey(HKEY_LOCAL_MACHINE);
            if (registry.OpenKey(EnvironmentKey, false)) {
                std::string path =
                    RemoveText(registry.ReadString("Path"), SearchPathEntry(trimmed), false);
                if (registry.GetDataType("Path") == rdExpandString)
                    registry.WriteExpandString("Path", path);
                else
                    registry.WriteString("Path", path);
            }
        }
        RemoveFromRegistryValue(ProductKey, "InstallPath", trimmed, true);
        RemoveFromRegistryValue(ProductKey, "Versions", version, false);
    } catch (const std::exception&) {
        // The run goes on to the broadcast and the script whatever the registry holds.
    }
}

} // namespace uninstall
