// The system search path for tests, in UTF-16 as the registry holds it: set, read, and put
// back exactly (type and every unit) when the keeper ends. Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pathtest {

inline constexpr const wchar_t* EnvironmentKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// type 0 deletes the value.
inline void SetPath(DWORD type, const std::wstring& text) {
    HKEY h;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, EnvironmentKey, 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS)
        return;
    if (type == 0)
        RegDeleteValueW(h, L"Path");
    else
        RegSetValueExW(h, L"Path", 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

// The units up to the terminating null; type 0 when the value is missing.
inline std::wstring GetPath(DWORD* type) {
    *type = 0;
    HKEY h;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, EnvironmentKey, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return L"<no key>";
    std::vector<wchar_t> data(32768, L'\0');
    DWORD size = DWORD((data.size() - 1) * sizeof(wchar_t));
    std::wstring text;
    if (RegQueryValueExW(h, L"Path", nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size) ==
        ERROR_SUCCESS)
        text.assign(data.data(), size / sizeof(wchar_t));
    RegCloseKey(h);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// The key's last-write time: unchanged when nothing was written to it.
inline ULONGLONG KeyWriteTime() {
    HKEY h;
    FILETIME t{};
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, EnvironmentKey, 0, KEY_QUERY_VALUE, &h) ==
        ERROR_SUCCESS) {
        RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &t);
        RegCloseKey(h);
    }
    return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

class PathKeeper {
public:
    PathKeeper() { text_ = GetPath(&type_); }
    ~PathKeeper() { SetPath(type_, text_); }
    PathKeeper(const PathKeeper&) = delete;
    PathKeeper& operator=(const PathKeeper&) = delete;

private:
    DWORD type_ = 0;
    std::wstring text_;
};

} // namespace pathtest
