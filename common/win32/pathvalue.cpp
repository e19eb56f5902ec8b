/*
 * Edits a text value in the registry by reading it, passing it through a caller's function and
 * writing the result back only if it changed. The key is opened once with both query and set
 * rights, so a caller without write access gets NoKey before its edit runs. The search path is the
 * same edit with a fixed key and value name.
 */
#include "common/win32/pathvalue.h"

#include "common/registrykeys.h"

#include <windows.h>

namespace tarnwick {

namespace {

// RegOpenKeyExW takes a subkey without a leading backslash, so one is dropped.
std::wstring FromRoot(const std::wstring& key) {
    return !key.empty() && key[0] == L'\\' ? key.substr(1) : key;
}

// The value's units without the terminating null(s) the writer stored; a missing value reads
// empty with type REG_NONE, a value of another type fails.
bool ReadText(HKEY key, const std::wstring& name, std::wstring& text, DWORD& type) {
    text.clear();
    DWORD size = 0;
    // Without a buffer the call reports only type and size; the loop then judges this result and
    // that of a later retry alike.
    LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    for (;;) {
        if (rc == ERROR_FILE_NOT_FOUND) {
            type = REG_NONE;
            return true;
        }
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
        // The extra unit rounds an odd byte count up: 7 bytes give 4 units, room for 8.
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = DWORD(buffer.size() * sizeof(wchar_t));
        rc = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(&buffer[0]), &got);
        if (rc == ERROR_MORE_DATA) { // it grew between the calls
            size = got;
            continue;
        }
        if (rc != ERROR_SUCCESS) return false;
        buffer.resize(got / sizeof(wchar_t));
        while (!buffer.empty() && buffer.back() == L'\0') buffer.pop_back();
        text = buffer;
        return true;
    }
}

} // namespace

PathEditResult EditRegistryText(const std::wstring& key, const std::wstring& name,
                                const PathEdit& edit) {
    HKEY handle;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, FromRoot(key).c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      &handle) != ERROR_SUCCESS)
        return PathEditResult::NoKey;
    // Stands unless a later step proves otherwise, so a failed read or write needs no branch of
    // its own.
    PathEditResult result = PathEditResult::Failed;
    std::wstring text;
    DWORD type;
    if (ReadText(handle, name, text, type)) {
        const std::wstring changed = edit(text);
        // A missing value was read as empty, so an edit that returns empty text does not create
        // it.
        if (changed == text) {
            result = PathEditResult::Unchanged;
        } else {
            const DWORD newType = type == REG_NONE ? REG_EXPAND_SZ : type;
            // The size is in bytes and includes the null: "A;" takes (2 + 1) * 2 = 6.
            const DWORD bytes = DWORD((changed.size() + 1) * sizeof(wchar_t));
            if (RegSetValueExW(handle, name.c_str(), 0, newType,
                               reinterpret_cast<const BYTE*>(changed.c_str()),
                               bytes) == ERROR_SUCCESS)
                result = PathEditResult::Written;
        }
    }
    RegCloseKey(handle);
    return result;
}

PathEditResult EditSearchPath(const PathEdit& edit) {
    const std::string key = EnvironmentKey, name = PathValue; // ASCII
    return EditRegistryText(std::wstring(key.begin(), key.end()),
                            std::wstring(name.begin(), name.end()), edit);
}

bool ContainsNoCaseWide(const std::wstring& text, const std::wstring& part) {
    std::wstring a = text, b = part;
    if (!a.empty()) CharUpperBuffW(&a[0], DWORD(a.size()));
    if (!b.empty()) CharUpperBuffW(&b[0], DWORD(b.size()));
    // An empty part is found in any text.
    return a.find(b) != std::wstring::npos;
}

} // namespace tarnwick
