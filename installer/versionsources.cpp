/*
 * Fetches version texts from two ini files and the registry, and turns a std::exception from a
 * read into a warning. The ini readers then return an empty text, while the registry check returns
 * true, so a failed read counts as a newer version.
 */
#include "installer/versionsources.h"

#include "classlib/win32/inifiles.h"
#include "classlib/win32/registry.h"
#include "common/registrykeys.h"
#include "common/texts.h"
#include "common/win32/installini.h"
#include "installer/versions.h"

#include <algorithm>
#include <optional>

namespace setup {

const char* const kVersionFileName = "Tarnwick.ini";

static const char* const kVersionWarning = "Could not retrieve software version from Tarnwick.ini.";

// The version file has the record's section and "Version" key, and nothing else.
std::string ReadPayloadVersion(const std::string& programFolder, const WarningSink& warn) {
    try {
        return TIniFile(programFolder + kVersionFileName)
            .ReadString(tarnwick::RecordSection, "Version", "");
    } catch (const std::exception&) {
        warn(kVersionWarning);
        return {};
    }
}

std::string ReadInstalledVersion(const std::string& folder, const WarningSink& warn) {
    try {
        return tarnwick::ReadInstallIni(folder + "\\" + tarnwick::RecordFileName).Version;
    } catch (const std::exception&) {
        warn(kVersionWarning);
        return {};
    }
}

bool NewerVersionRegistered(const std::string& version, const WarningSink& warn) {
    constexpr size_t kMostVersions = 50;
    const char* const warning = "Could not retrieve software version from Registry.";
    std::string list;
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // A key that does not open leaves the list empty, which by itself gives false without a
        // warning.
        if (reg.OpenKey(tarnwick::ProductKey, false))
            list = reg.ReadString(tarnwick::VersionsValue);
    } catch (const std::exception&) {
        warn(warning);
        return true;
    }
    // Comparing version with itself gives nullopt only when it does not parse; the loop is then
    // skipped, and inside it a nullopt can only come from the item.
    bool newer = false, unreadable = !CompareVersions(version, version);
    size_t seen = 0;
    for (size_t start = 0; start < list.size() && seen < kMostVersions && !unreadable;) {
        // After the last item find returns npos; the clamp to list.size() puts start one past the
        // end, which stops the loop.
        size_t end = std::min(list.find(';', start), list.size());
        const std::string item = list.substr(start, end - start);
        start = end + 1;
        // Blank items, as in "2.25;;2.26", neither count towards the limit nor make the list
        // unreadable.
        if (tarnwick::Trim(item).empty()) continue;
        ++seen;
        std::optional<int> c = CompareVersions(item, version);
        if (!c)
            unreadable = true;
        else if (*c > 0)
            newer = true;
    }
    if (unreadable) warn(warning);
    // One unreadable item outweighs a greater one already found: "9.0;x" against "2.26" warns and
    // returns false.
    return newer && !unreadable;
}

} // namespace setup
