/*
 * Copies registry values into memory and later replays them. Take fills two lists: three fixed
 * values, each noted even when missing, and whatever values the installed-programs key holds.
 * Restore passes both lists to Write, which sets a value that was present and deletes one that was
 * not; without an earlier Take it does nothing.
 */
#include "installer/registrysnapshot.h"

#include "classlib/widetext.h"
#include "common/appsentry.h"
#include "common/registrykeys.h"

namespace setup {

namespace {

// Keys addressed from the root of HKEY_LOCAL_MACHINE, with or without the leading '\'.
std::wstring KeyName(const char* key) {
    // The registry functions expect a subkey name without a leading backslash.
    return ToWideText(key[0] == '\\' ? key + 1 : key);
}

} // namespace

TRegistrySnapshot::TValue TRegistrySnapshot::Read(HKEY key, const std::wstring& keyName,
                                                  const std::wstring& name) {
    TValue value;
    value.Key = keyName;
    value.Name = name;
    DWORD size = 0;
    // A missing key or value still returns its key and name, with Present false, which is what
    // tells Write to delete it later.
    if (!key ||
        RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    value.Data.resize(size);
    // The first query asked only for the size; this one fetches the raw bytes. Type and bytes are
    // kept untouched, so an expandable string goes back with its variables unexpanded.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, value.Data.data(), &size) !=
        ERROR_SUCCESS)
        return value;
    value.Data.resize(size);
    value.Present = true;
    return value;
}

void TRegistrySnapshot::Write(const TValue& value) {
    HKEY key = nullptr;
    if (value.Present) {
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, value.Key.c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExW(key, value.Name.c_str(), 0, value.Type, value.Data.data(),
                       DWORD(value.Data.size()));
    } else {
        // Opened, not created: when the key is gone there is no value to delete, and no empty key
        // should appear.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, value.Key.c_str(), 0, KEY_SET_VALUE, &key) !=
            ERROR_SUCCESS)
            return;
        RegDeleteValueW(key, value.Name.c_str());
    }
    RegCloseKey(key);
}

void TRegistrySnapshot::Take() {
    values_.clear();
    appsEntry_.clear();
    const std::pair<const char*, const char*> kept[] = {
        {tarnwick::EnvironmentKey, tarnwick::PathValue},
        {tarnwick::ProductKey, tarnwick::InstallPathValue},
        {tarnwick::ProductKey, tarnwick::VersionsValue},
    };
    for (const auto& [keyText, nameText] : kept) {
        const std::wstring keyName = KeyName(keyText);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            key = nullptr;
        values_.push_back(Read(key, keyName, ToWideText(nameText)));
        if (key) RegCloseKey(key);
    }
    const std::wstring apps = KeyName(tarnwick::AppsEntryKey);
    HKEY key = nullptr;
    appsEntryExisted_ =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, apps.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (appsEntryExisted_) {
        // A registry value name has at most 16,383 characters, plus the terminator.
        wchar_t name[16384];
        for (DWORD i = 0;; ++i) {
            // RegEnumValueW overwrites length with the name's length, so the full capacity is set
            // again each round; otherwise a short name would limit the next one.
            DWORD length = sizeof name / sizeof name[0];
            if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            appsEntry_.push_back(Read(key, apps, std::wstring(name, length)));
        }
        RegCloseKey(key);
    }
    taken_ = true;
}

void TRegistrySnapshot::Restore() const {
    if (!taken_) return;
    for (const TValue& value : values_) Write(value);
    const std::wstring apps = KeyName(tarnwick::AppsEntryKey);
    // Deleting the key also drops values added since Take, which replaying the old ones would
    // leave behind.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, apps.c_str());
    if (!appsEntryExisted_) return;
    HKEY key = nullptr;
    // Created before the replay, so that an entry that existed without values comes back too.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, apps.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegCloseKey(key);
    for (const TValue& value : appsEntry_) Write(value);
}

} // namespace setup
