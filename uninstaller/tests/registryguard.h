// Saves registry values of HKEY_LOCAL_MACHINE and puts them back (or removes them) at the end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Call Keep before the first change to a value, since the snapshot is taken at that moment. The
// destructor does the restoring, so it also happens when a test fails early.
class RegistryGuard {
public:
    void Keep(const std::string& key, const std::string& name) {
        Saved s;
        s.key = key;
        s.name = name;
        HKEY h;
        // A missing key and a missing value are recorded alike, with existed false, and the value
        // is then deleted at the end.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
            DWORD size = 0;
            // The first query passes no buffer and only yields the size; the second one fills the
            // data.
            if (RegQueryValueExA(h, name.c_str(), nullptr, &s.type, nullptr, &size) ==
                ERROR_SUCCESS) {
                s.data.resize(size);
                RegQueryValueExA(h, name.c_str(), nullptr, &s.type, s.data.data(), &size);
                s.existed = true;
            }
            RegCloseKey(h);
        }
        saved_.push_back(s);
    }
    ~RegistryGuard() {
        for (const Saved& s : saved_) {
            HKEY h;
            // Opens the key or creates it again, so a value can be put back even if its key was
            // deleted meanwhile.
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, s.key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &h, nullptr) != ERROR_SUCCESS)
                continue;
            if (s.existed)
                RegSetValueExA(h, s.name.c_str(), 0, s.type, s.data.data(), DWORD(s.data.size()));
            else
                RegDeleteValueA(h, s.name.c_str());
            RegCloseKey(h);
        }
    }

private:
    struct Saved {
        std::string key, name;
        DWORD type = 0;
        std::vector<BYTE> data;
        bool existed = false;
    };
    std::vector<Saved> saved_;
};

// The size includes the closing null character, which registry strings are expected to carry.
inline void SetValue(const std::string& key, const std::string& name, DWORD type,
                     const std::string& text) {
    HKEY h;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                    nullptr);
    RegSetValueExA(h, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD(text.size() + 1));
    RegCloseKey(h);
}

inline void SetDword(const std::string& key, const std::string& name, DWORD value) {
    HKEY h;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                    nullptr);
    RegSetValueExA(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(h);
}

// The value's text and type; type 0 when it is missing.
inline std::string GetValue(const std::string& key, const std::string& name, DWORD* type) {
    *type = 0;
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<no key>";
    // The buffer is zero-filled and one byte is held back, so the text ends in a null even if the
    // stored data has none. Data longer than 4095 bytes makes the query fail and gives
    // "<missing>".
    char data[4096] = "";
    DWORD size = sizeof data - 1;
    std::string text = "<missing>";
    if (RegQueryValueExA(h, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(data), &size) ==
        ERROR_SUCCESS)
        text = data;
    RegCloseKey(h);
    return text;
}
