/*
 * Checks that RemoveAppsEntry deletes the installed-programs entry only when its location names
 * the given folder. Each case writes the one shared key under HKEY_LOCAL_MACHINE, runs the cleanup
 * and looks whether the key is still there.
 */
#include "classlib/win32/registry.h"
#include "common/appsentry.h"
#include "uninstaller/appsentrycleanup.h"

#include <gtest/gtest.h>

namespace {

void WriteEntry(const std::string& location) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(reg.OpenKey(tarnwick::AppsEntryKey, true));
    reg.WriteString(tarnwick::AppsEntryLocationValue, location);
    reg.WriteString("DisplayName", "Tarnwick 2.26");
}

bool EntryExists() {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    return reg.KeyExists(tarnwick::AppsEntryKey);
}

} // namespace

// Only the entry of this installation goes: a later installation elsewhere keeps its own.
TEST(AppsEntryCleanup, RemovesOnlyTheEntryOfThisFolder) {
    // The second row differs from its folder in letter case and a closing '\' and still matches;
    // an empty location matches no folder.
    struct Case {
        const char* location;
        const char* folder;
        bool removed;
    } cases[] = {
        {"C:\\Program Files\\Tarnwick2.26", "C:\\Program Files\\Tarnwick2.26", true},
        {"c:\\program files\\TARNWICK2.26\\", "C:\\Program Files\\Tarnwick2.26", true},
        {"C:\\Program Files\\Tarnwick2.30", "C:\\Program Files\\Tarnwick2.26", false},
        {"", "C:\\Program Files\\Tarnwick2.26", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        WriteEntry(c.location);
        uninstall::RemoveAppsEntry(c.folder);
        EXPECT_EQ(!EntryExists(), c.removed);
    }
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // The last row leaves its entry behind, so the key must go before the call without one.
    reg.DeleteKey(tarnwick::AppsEntryKey);
    uninstall::RemoveAppsEntry("C:\\Program Files\\Tarnwick2.26"); // no entry: nothing happens
    EXPECT_FALSE(EntryExists());
}
