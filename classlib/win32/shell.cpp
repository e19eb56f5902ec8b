/*
 * Calls the shell's functions, widening text on the way in and narrowing it on the way out. The
 * folder lookups report failure as an empty string, ShellOpen passes the result code through, and
 * the broadcast reports nothing.
 */
#include "classlib/win32/shell.h"

#include "classlib/widetext.h"

#include <shellapi.h>

std::string SpecialFolderPath(int csidl) {
    // The function's own contract: a MAX_PATH buffer.
    wchar_t path[MAX_PATH] = L"";
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return {};
    return FromWideText(path);
}

std::string KnownFolderPath(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        result = FromWideText(path);
    // The caller has to free the path even when the lookup failed; a null pointer is allowed here.
    CoTaskMemFree(path);
    return result;
}

INT_PTR ShellOpen(HWND owner, const std::string& file, const std::string& parameters,
                  const std::string& directory, int showCommand) {
    const std::wstring wideFile = ToWideText(file), wideParameters = ToWideText(parameters),
                       wideDirectory = ToWideText(directory);
    HINSTANCE result = ShellExecuteW(
        owner, L"open", wideFile.c_str(), wideParameters.empty() ? nullptr : wideParameters.c_str(),
        wideDirectory.empty() ? nullptr : wideDirectory.c_str(), showCommand);
    return reinterpret_cast<INT_PTR>(result);
}

void BroadcastSettingChange(const std::string& section, UINT timeoutMs) {
    DWORD_PTR result = 0;
    const std::wstring wide = ToWideText(section);
    // The call returns only after the windows have answered or timed out, so the text outlives its
    // use.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                        SMTO_ABORTIFHUNG, timeoutMs, &result);
}
