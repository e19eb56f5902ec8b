#include "uninstaller/appsentrycleanup.h"

#include "classlib/win32/registry.h"
#include "common/appsentry.h"
#include "uninstaller/removalguards.h"

namespace uninstall {

void RemoveAppsEntry(const std::string& installationFolder) {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(tarnwick::AppsEntryKey)) return;
        const std::string location = reg.ReadString(tarnwick::AppsEntryLocationValue);
        reg.CloseKey();
        if (CheckInstallationFolder(location, installationFolder) != TRecordProblem::rpNone) return;
        reg.DeleteKey(tarnwick::AppsEntryKey);
    } catch (const std::exception&) {
        // The run reports nothing; an entry that stays can be removed from Settings.
    }
}

} // namespace uninstall
