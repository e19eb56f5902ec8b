#include "classlib/win32/shell.h"

#include "classlib/widetext.h"

#include <shellapi.h>

std::string SpecialFolderPath(int csidl) {
    char path[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) return {};
    return path;
}

std::string KnownFolderPath(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        result = FromWideText(path);
    CoTaskMemFree(path);
    return result;
}

INT_PTR ShellOpen(HWND owner, const std::string& file, const std::string& parameters,
                  const std::string& directory, int showCommand) {
    HINSTANCE result = ShellExecuteA(owner, "open", file.c_str(),
                                     parameters.empty() ? nullptr : parameters.c_str(),
                                     directory.empty() ? nullptr : directory.c_str(), showCommand);
    return reinterpret_cast<INT_PTR>(result);
}

void BroadcastSettingChange(const std::string& section, UINT timeoutMs) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(section.c_str()), SMTO_ABORTIFHUNG, timeoutMs,
                        &result);
}
