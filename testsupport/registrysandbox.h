// What a test changes in HKEY_LOCAL_MACHINE, put back when it ends, and small helpers to set
// and read values there. Keys may be written with or without a leading '\'.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace registrytest {

inline std::string Relative(const std::string& key) {
    return !key.empty() && key[0] == '\\' ? key.substr(1) : key;
}

inline void SetValue(const std::string& key, const std::string& name, DWORD type,
                     const std::string& text) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, Relative(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(h, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD(text.size() + 1));
    RegCloseKey(h);
}

inline void SetDword(const std::string& key, const std::string& name, DWORD value) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, Relative(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(h);
}

// The value's text and type: "<no key>" or "<missing>" (type 0) when it is not there.
inline std::string GetValue(const std::string& key, const std::string& name,
                            DWORD* type = nullptr) {
    DWORD t = 0;
    if (type) *type = 0;
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Relative(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<no key>";
    char data[8192] = "";
    DWORD size = sizeof data - 1;
    std::string text = "<missing>";
    if (RegQueryValueExA(h, name.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(data), &size) ==
        ERROR_SUCCESS) {
        text = data;
        if (type) *type = t;
    }
    RegCloseKey(h);
    return text;
}

inline void DeleteKeyTree(const std::string& key) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, Relative(key).c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, Relative(key).c_str());
}

} // namespace registrytest

class RegistrySandbox {
public:
    RegistrySandbox() = default;
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    // Saves the value now; at the end it gets its type and data back, or goes when it did not
    // exist.
    void Keep(const std::string& key, const std::string& name) {
        Saved s;
        s.key = registrytest::Relative(key);
        s.name = name;
        HKEY h;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, s.key.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
            DWORD size = 0;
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
    // Deletes the key with everything below it now, and again at the end.
    void Clear(const std::string& key) {
        registrytest::DeleteKeyTree(key);
        cleared_.push_back(key);
    }
    ~RegistrySandbox() {
        for (const std::string& key : cleared_) registrytest::DeleteKeyTree(key);
        for (auto s = saved_.rbegin(); s != saved_.rend(); ++s) {
            HKEY h;
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, s->key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &h, nullptr) != ERROR_SUCCESS)
                continue;
            if (s->existed)
                RegSetValueExA(h, s->name.c_str(), 0, s->type, s->data.data(),
                               DWORD(s->data.size()));
            else
                RegDeleteValueA(h, s->name.c_str());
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
    std::vector<std::string> cleared_;
};
