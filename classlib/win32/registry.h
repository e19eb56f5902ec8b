// The registry class: one current key below a root key, values read and written by name.
#pragma once

#include "classlib/exceptions.h"

#include <windows.h>

#include <string>

class ERegistryException : public Exception {
    using Exception::Exception;
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    // Root HKEY_CURRENT_USER, full access.
    TRegistry() = default;
    explicit TRegistry(REGSAM access) : access_(access) {}
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY root);
    REGSAM Access() const { return access_; }
    void SetAccess(REGSAM access) { access_ = access; }
    HKEY CurrentKey() const { return current_; }
    const std::string& CurrentPath() const { return currentPath_; }

    // A key starting with '\' is taken from the root, any other from the current key when
    // one is open. With canCreate a missing key is made. False when it does not open.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool KeyExists(const std::string& key);
    // Deletes the key with everything below it.
    bool DeleteKey(const std::string& key);

    bool ValueExists(const std::string& name) const;
    // rdUnknown also for a missing value.
    TRegDataType GetDataType(const std::string& name) const;
    bool DeleteValue(const std::string& name);

    // A missing or empty value reads as ""; a value of another type raises.
    std::string ReadString(const std::string& name) const;
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    int ReadInteger(const std::string& name) const;
    void WriteInteger(const std::string& name, int value);

private:
    HKEY BaseFor(const std::string& key, std::string& relative) const;
    void PutData(const std::string& name, const void* data, DWORD size, DWORD type);
    void PutText(const std::string& name, const std::string& value, DWORD type);

    HKEY root_ = HKEY_CURRENT_USER;
    HKEY current_ = nullptr;
    std::string currentPath_;
    REGSAM access_ = KEY_ALL_ACCESS;
};
