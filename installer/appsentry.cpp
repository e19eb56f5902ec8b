/*
 * Replaces the installed-programs key under HKEY_LOCAL_MACHINE and works out the size figure for
 * such an entry. WriteAppsEntry deletes the key, creates it again and writes the texts, then the
 * numbers. The first exception ends that sequence and becomes a single warning, so values written
 * before it stay in the key and the caller carries on.
 */
#include "installer/appsentry.h"

#include "classlib/win32/registry.h"
#include "common/appsentry.h"

namespace setup {

void WriteAppsEntry(const std::string& folder, const std::string& version, uint32_t sizeKB,
                    const WarningSink& warn) {
    const std::string uninstaller = folder + "\\" + tarnwick::UninstallProgram;
    // Quoted so that a folder with blanks stays one word in the command lines; DisplayIcon gets
    // the bare path.
    const std::string command = "\"" + uninstaller + "\"";
    // The value being written when a failure comes; a key that does not open fails the first.
    std::string name = "DisplayName";
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // A re-installation replaces the entry as a whole.
        reg.DeleteKey(tarnwick::AppsEntryKey);
        if (!reg.OpenKey(tarnwick::AppsEntryKey, true))
            throw ERegistryException("the key does not open");
        const std::pair<const char*, std::string> texts[] = {
            {"DisplayName", "Tarnwick " + version},
            {"DisplayVersion", version},
            {"Publisher", tarnwick::AppsEntryPublisher},
            {tarnwick::AppsEntryLocationValue, folder},
            {"DisplayIcon", uninstaller},
            {"UninstallString", command},
            {"QuietUninstallString", command + " " + tarnwick::SilentSwitch},
        };
        for (const auto& [value, text] : texts) {
            // Set before the write, so that the catch below names the value that failed.
            name = value;
            reg.WriteString(value, text);
        }
        const std::pair<const char*, uint32_t> numbers[] = {
            {"EstimatedSize", sizeKB}, {"NoModify", 1}, {"NoRepair", 1}};
        for (const auto& [value, number] : numbers) {
            name = value;
            reg.WriteInteger(value, static_cast<int>(number));
        }
    } catch (const std::exception&) {
        warn(std::string("Could not write to registry.") + tarnwick::AppsEntryKey + "," + name);
    }
}

uint32_t PayloadKilobytes(const TAbUnZipper& payload) {
    uint64_t bytes = 0;
    for (int i = 0; i < payload.Count(); ++i)
        if (const TAbZipItem* item = payload.Items(i)) bytes += item->GetUncompressedSize();
    // Rounds the sum up, not each file: two files of 100 bytes give (200 + 1023) / 1024 = 1 KB,
    // not 2.
    return static_cast<uint32_t>((bytes + 1023) / 1024);
}

} // namespace setup
