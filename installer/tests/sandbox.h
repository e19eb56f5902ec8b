// What the installer's tests change on the machine, put back afterwards: the system search
// path, the product's registry key, its Apps & Features entry and the test's Start Menu folders.
#pragma once

#include "classlib/win32/registry.h"
#include "classlib/win32/shell.h"

#include "testsupport/scratch.h"

#include <string>

// Make one before the test touches the machine: the constructor remembers the system Path and
// deletes the two product keys, the destructor writes the Path back and deletes the keys again.
// The product keys themselves are not saved, so they are gone afterwards.
class RegistrySandbox {
public:
    RegistrySandbox() {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(kEnvironment, false)) {
            hadPath_ = reg.ValueExists("Path");
            // The type is kept with the text, because a Path written back as a plain string would
            // no longer have entries such as %SystemRoot% expanded.
            expand_ = reg.GetDataType("Path") == rdExpandString;
            if (hadPath_) path_ = reg.ReadString("Path");
        }
        ClearProductKey();
    }
    ~RegistrySandbox() {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(kEnvironment, false)) {
            if (!hadPath_)
                reg.DeleteValue("Path");
            else if (expand_)
                reg.WriteExpandString("Path", path_);
            else
                reg.WriteString("Path", path_);
        }
        ClearProductKey();
    }
    static void ClearProductKey() {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        reg.DeleteKey("SOFTWARE\\Quarnel");
        reg.DeleteKey(kAppsEntry);
    }
    static constexpr const char* kAppsEntry =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick";
    // The leading backslash makes TRegistry start at the root key; ReadHklm strips it, since
    // RegGetValueA takes a path without one.
    static constexpr const char* kEnvironment =
        "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

private:
    bool hadPath_ = false;
    bool expand_ = false;
    std::string path_;
};

inline std::string StartMenuPath(const std::string& name) {
    return SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + name;
}

inline void DeleteTree(const std::string& path) {
    // SHFileOperation expects a list of names closed by an empty one: the added null and the one
    // c_str() supplies make the required pair.
    std::string from = path + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&op);
}

// Reads a registry value's type and text below HKEY_LOCAL_MACHINE.
inline bool ReadHklm(const std::string& key, const std::string& name, DWORD& type,
                     std::string& text) {
    char data[8192];
    DWORD size = sizeof data;
    std::string relative = key[0] == '\\' ? key.substr(1) : key;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, relative.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                     &type, data, &size) != ERROR_SUCCESS)
        return false;
    // For text the reported size counts the closing null, so "abc" arrives as 4 bytes and becomes
    // 3 characters; other types keep their full size. A value that does not fit the 8192 bytes
    // fails the call above and gives false.
    text.assign(data, size && (type == REG_SZ || type == REG_EXPAND_SZ) ? size - 1 : size);
    return true;
}

inline bool FileServicesDirExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool SameText(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}
