#include "uninstaller/selfremoval.h"

#include "classlib/widetext.h"
#include "common/texts.h"

#include <windows.h>

#include <vector>

namespace uninstall {

const char* const ScriptTemplate[] = {
    "set tries=0",
    ":Repeat",
    "del \"#Uninstall\"",
    "if not exist \"#Uninstall\" goto Removed",
    "set /a tries+=1",
    "if %tries% GEQ 30 goto Removed",
    "ping -n 2 127.0.0.1 >nul",
    "goto Repeat",
    ":Removed",
    "del \"\\__temp.bat\"",
    "cd..",
    "rmdir /S /Q \"#InstallPath\"",
};
const std::size_t ScriptTemplateLines = sizeof ScriptTemplate / sizeof ScriptTemplate[0];
const char* const ScriptFileName = "__temp.bat";

std::string ScriptText(const std::string& installationFolder) {
    std::string text;
    for (const char* line : ScriptTemplate) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    text = tarnwick::ReplaceAll(text, "#Uninstall", "Uninstall.exe");
    const std::string placeholder = "#InstallPath";
    size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), tarnwick::ReplaceAll(installationFolder, "%", "%%"));
    return text;
}

bool ToOemText(const std::string& ansi, std::string& oem) {
    oem.clear();
    if (ansi.empty()) return true;
    const std::wstring wide = ToWideText(ansi);
    const int n = int(wide.size());
    BOOL lost = FALSE;
    int m = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr,
                                &lost);
    oem.resize(m);
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), n, &oem[0], m, nullptr, &lost);
    return !lost;
}

std::string ScriptFolderName(const std::string& folder) {
    std::string oem;
    if (ToOemText(folder, oem)) return folder;
    const std::wstring wide = ToWideText(folder);
    const std::string shortName = GrowingWideText(
        [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(wide.c_str(), buffer, size); });
    if (!shortName.empty() && ToOemText(shortName, oem)) return shortName;
    return {};
}

void ClearReadOnly(const std::string& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(ToWideText(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = FromWideText(data.cFileName);
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(ToWideText(path).c_str(),
                               data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            ClearReadOnly(path);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

} // namespace uninstall
