/*
 * Takes one installation's texts out of three machine-wide settings: the search path, InstallPath
 * and Versions. CleanPathAndRegistry drives the work; for the two product values it hands
 * RemoveFromRegistryValue a function that turns the stored text into the new one. Those functions
 * touch no registry, and return the text unchanged when it does not name this installation.
 */
#include "uninstaller/registrycleanup.h"

#include "classlib/widetext.h"
#include "classlib/win32/registry.h"
#include "common/registrykeys.h"
#include "common/searchpath.h"
#include "common/texts.h"
#include "common/win32/pathvalue.h"

namespace uninstall {

std::string RemoveListItem(const std::string& list, const std::string& item) {
    const std::string wanted = tarnwick::Trim(item);
    // An empty version would otherwise match the empty item before the first ';' of ";2.20" and
    // strip that ';'.
    if (wanted.empty()) return list;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (tarnwick::Trim(list.substr(start, end - start)) == wanted) {
            std::string result = list;
            // In ";2.20;2.26", "2.26" has start 6 and end 10, so five characters go from 5 on. A
            // first item takes the ';' after it instead: "2.26;2.30" becomes "2.30".
            if (start > 0)
                result.erase(start - 1, end - (start - 1));
            else
                result.erase(0, end < list.size() ? end + 1 : end);
            return result;
        }
        start = end + 1;
    }
    return list;
}

std::string InstallPathWithout(const std::string& installPath, const std::string& folder) {
    return tarnwick::SameTextNoCase(tarnwick::Trim(installPath), tarnwick::Trim(folder))
               ? std::string()
               : installPath;
}

void RemoveFromRegistryValue(const std::string& key, const std::string& name,
                             const std::function<std::string(const std::string&)>& change) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(key, true)) return;
    registry.WriteString(name, change(registry.ReadString(name)));
}

void CleanPathAndRegistry(const std::string& folder, const std::string& version) {
    try {
        using namespace tarnwick;
        const std::string entry = SearchPathEntry(folder);
        // The entry's last character is the ';' that closes it in Path, which is not part of the
        // item.
        const std::wstring item = ToWideText(entry.substr(0, entry.size() - 1));
        EditSearchPath([&](const std::wstring& path) { return RemovePathItem(path, item); });
        RemoveFromRegistryValue(ProductKey, InstallPathValue, [&](const std::string& value) {
            return InstallPathWithout(value, folder);
        });
        RemoveFromRegistryValue(ProductKey, VersionsValue, [&](const std::string& value) {
            return RemoveListItem(value, version);
        });
    } catch (const std::exception&) {
        // The run goes on to the broadcast and the script whatever the registry holds.
    }
}

} // namespace uninstall
