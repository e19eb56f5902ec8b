/*
 * Wraps the registry functions around one open key, kept in current_ with its path in
 * currentPath_. OpenKey chooses a base through BaseFor, and the value methods then work on
 * whatever key is current. With no key open, the tests, DeleteValue and ReadString answer false,
 * rdUnknown or "", while ReadInteger and the writers raise ERegistryException.
 */
#include "classlib/win32/registry.h"

#include "classlib/widetext.h"

#include <vector>

void TRegistry::SetRootKey(HKEY root) {
    if (root == root_) return;
    // The open key lies below the old root, so it cannot stay current under the new one.
    CloseKey();
    root_ = root;
}

// Chooses the handle a key name starts from and strips a leading '\'. With a key open, "\Software"
// gives root_ and "Software", while "Software" gives current_ and the same name.
HKEY TRegistry::BaseFor(const std::string& key, std::string& relative) const {
    bool absolute = !key.empty() && key[0] == '\\';
    relative = absolute ? key.substr(1) : key;
    return (!absolute && current_) ? current_ : root_;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    std::string relative;
    HKEY base = BaseFor(key, relative);
    bool fromCurrent = base == current_ && current_;
    HKEY opened = nullptr;
    LONG rc;
    // The create call also opens a key that exists, so no test is needed first. An empty name
    // means the base key itself and goes to the open call.
    if (canCreate && !relative.empty())
        rc = RegCreateKeyExW(base, ToWideText(relative).c_str(), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, access_, nullptr, &opened, nullptr);
    else
        rc = RegOpenKeyExW(base, relative.empty() ? nullptr : ToWideText(relative).c_str(), 0,
                           access_, &opened);
    // On failure the previous key stays open and current.
    if (rc != ERROR_SUCCESS) return false;
    // Built before CloseKey clears currentPath_: with "Software" open, "Test" gives
    // "Software\Test". The old key also had to stay open until now, since it may be the base.
    std::string path = fromCurrent ? currentPath_ + "\\" + relative : relative;
    CloseKey();
    current_ = opened;
    currentPath_ = path;
    return true;
}

// Lowers access_ for one OpenKey call and puts it back. The access counts only at opening, so the
// key keeps its read access until another key replaces it.
bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    REGSAM saved = access_;
    access_ = KEY_READ;
    bool ok = OpenKey(key, false);
    access_ = saved;
    return ok;
}

// May be called with no key open, which the destructor, SetRootKey and OpenKey rely on.
void TRegistry::CloseKey() {
    if (current_) RegCloseKey(current_);
    current_ = nullptr;
    currentPath_.clear();
}

// Probes with a handle of its own, leaving the current key alone. False also covers a key that
// exists but cannot be opened for reading.
bool TRegistry::KeyExists(const std::string& key) {
    std::string relative;
    HKEY base = BaseFor(key, relative);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(base, ToWideText(relative).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

bool TRegistry::DeleteKey(const std::string& key) {
    std::string relative;
    HKEY base = BaseFor(key, relative);
    // An empty name stands for the base key itself, which must not be deleted.
    if (relative.empty()) return false;
    const std::wstring wide = ToWideText(relative);
    LONG rc = RegDeleteTreeW(base, wide.c_str());
    if (rc == ERROR_SUCCESS) rc = RegDeleteKeyW(base, wide.c_str());
    // A key that is not found counts as deleted, whether the tree call already removed it or it
    // never existed.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return current_ && RegQueryValueExW(current_, ToWideText(name).c_str(), nullptr, nullptr,
                                        nullptr, nullptr) == ERROR_SUCCESS;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
    DWORD type = 0;
    if (!current_ || RegQueryValueExW(current_, ToWideText(name).c_str(), nullptr, &type, nullptr,
                                      nullptr) != ERROR_SUCCESS)
        return rdUnknown;
    switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
    }
}

bool TRegistry::DeleteValue(const std::string& name) {
    return current_ && RegDeleteValueW(current_, ToWideText(name).c_str()) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) const {
    DWORD type = 0, size = 0;
    const std::wstring wideName = ToWideText(name);
    // This query asks only for type and size. A value of zero bytes returns "" here, before its
    // type is looked at.
    if (!current_ ||
        RegQueryValueExW(current_, wideName.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException("Invalid data type for '" + name + "'");
    // The value may change between the two queries: retry with the new size.
    std::vector<wchar_t> data;
    LONG rc;
    do {
        // The size is in bytes: 7 bytes give 7 / 2 + 1 = 4 characters, or 8 bytes, so an odd size
        // still fits.
        data.resize(size / sizeof(wchar_t) + 1);
        DWORD got = size;
        rc = RegQueryValueExW(current_, wideName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &got);
        if (rc == ERROR_SUCCESS)
            size = got;
        else if (rc == ERROR_MORE_DATA)
            size = got;
    } while (rc == ERROR_MORE_DATA);
    if (rc != ERROR_SUCCESS) throw ERegistryException("Failed to get data for '" + name + "'");
    // Tested again because the value may have been replaced by one of another type since the first
    // query.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException("Invalid data type for '" + name + "'");
    // Stored texts normally end in a null, but need not (and may have an odd size).
    std::wstring text(data.data(), size / sizeof(wchar_t));
    size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return FromWideText(text);
}

void TRegistry::PutData(const std::string& name, const void* data, DWORD size, DWORD type) {
    if (!current_ || RegSetValueExW(current_, ToWideText(name).c_str(), 0, type,
                                    static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::PutText(const std::string& name, const std::string& value, DWORD type) {
    const std::wstring wide = ToWideText(value);
    // The size is in bytes and includes the closing null: "abc" is stored as (3 + 1) * 2 = 8
    // bytes.
    PutData(name, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)), type);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    PutText(name, value, REG_SZ);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    PutText(name, value, REG_EXPAND_SZ);
}

int TRegistry::ReadInteger(const std::string& name) const {
    DWORD type = 0, value = 0, size = sizeof value;
    // Data longer than four bytes already fails here: the text "10" takes 6 bytes and raises this
    // error, while "1" takes 4 and reaches the type check below.
    if (!current_ || RegQueryValueExW(current_, ToWideText(name).c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (type != REG_DWORD) throw ERegistryException("Invalid data type for '" + name + "'");
    return static_cast<int>(value);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    // The bits are kept: -1 is stored as 0xFFFFFFFF, and ReadInteger casts it back to -1.
    DWORD v = static_cast<DWORD>(value);
    PutData(name, &v, sizeof v, REG_DWORD);
}
