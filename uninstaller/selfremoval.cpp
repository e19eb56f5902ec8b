#include "uninstaller/selfremoval.h"

#include "classlib/widetext.h"

#include <windows.h>

namespace uninstall {

// The interpreter reads a script's bytes in the OEM code page (the console's), on every version
// the programs claim. A folder that code page can write is written into the text, each '%'
// doubled. Any other goes through the environment: a variable's value is UTF-16 on every
// version and %...% inserts it once, unparsed. Not "chcp 65001": inside a script it is
// unreliable before Windows 8. Not the short name: 8.3 names are often off. With delayed
// expansion off, '!', '^' and '&' between quotes are letters (the caller has refused folders
// holding '"' or controls). The interpreter starts in the folder, so the script is named
// without its path, and leaves it at once: every later path is absolute.
const char* const ScriptTemplate[] = {
    "cd /D \"%SystemRoot%\"",
    "set tries=0",
    ":Repeat",
    "del \"#InstallPath\\Uninstall.exe\"",
    "if not exist \"#InstallPath\\Uninstall.exe\" goto Removed",
    "set /a tries+=1",
    "if %tries% GEQ 30 goto Removed",
    "\"%SystemRoot%\\System32\\ping.exe\" -n 2 127.0.0.1 >nul",
    "goto Repeat",
    ":Removed",
    // Gone with the folder when it goes; by its own full path when the folder stays.
    "rmdir /S /Q \"#InstallPath\"",
    "del \"#InstallPath\\__temp.bat\"",
};
const std::size_t ScriptTemplateLines = sizeof ScriptTemplate / sizeof ScriptTemplate[0];
const char* const ScriptFileName = "__temp.bat";
const char* const FolderVariable = "TARNWICK_FOLDER";

bool ToOemText(const std::wstring& text, std::string& oem) {
    oem.clear();
    if (text.empty()) return true;
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()),
                                      nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) return false;
    oem.assign(size_t(n), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), &oem[0], n,
                        nullptr, &lost);
    return !lost;
}

std::string FolderInScript(const std::wstring& folder) {
    std::string oem;
    if (!ToOemText(folder, oem)) return std::string("%") + FolderVariable + "%";
    std::string doubled;
    for (char c : oem) doubled += c == '%' ? std::string("%%") : std::string(1, c);
    return doubled;
}

std::string ScriptText(const std::string& folderInScript) {
    std::string text;
    for (const char* line : ScriptTemplate) {
        std::string row = line;
        // After each replacement: the folder's own text is never read as a placeholder.
        for (size_t at = row.find("#InstallPath"); at != std::string::npos;
             at = row.find("#InstallPath", at + folderInScript.size()))
            row.replace(at, 12, folderInScript);
        text += row + "\r\n";
    }
    return text;
}

std::wstring ScriptCommandLine(const std::wstring& interpreter) {
    return L"\"" + interpreter + L"\" /D /V:OFF /C " + L".\\__temp.bat";
}

std::wstring CommandInterpreter() {
    wchar_t buffer[32768];
    DWORD n = GetEnvironmentVariableW(L"ComSpec", buffer, DWORD(sizeof buffer / sizeof *buffer));
    if (n > 0 && n < sizeof buffer / sizeof *buffer) return std::wstring(buffer, n);
    n = GetSystemDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, n) + L"\\cmd.exe";
}

bool WriteScriptChecked(const std::wstring& script, const std::string& text) {
    HANDLE file = CreateFileW(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) &&
              written == text.size();
    ok = CloseHandle(file) && ok;
    if (!ok) return false;
    file = CreateFileW(script.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string back(text.size() + 1, '\0');
    DWORD read = 0;
    ok = ReadFile(file, &back[0], DWORD(back.size()), &read, nullptr);
    DWORD error = ok ? ERROR_WRITE_FAULT : GetLastError();
    ok = ok && read == text.size() && back.compare(0, read, text) == 0;
    CloseHandle(file);
    if (!ok) SetLastError(error);
    return ok;
}

bool StartRemovalScript(const std::wstring& folder) {
    // Only a folder on a drive: the interpreter cannot stand in a UNC folder and would start
    // in the Windows folder instead.
    if (folder.size() < 4 || folder[1] != L':' || folder[2] != L'\\') {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    const std::string name = FolderVariable; // ASCII
    if (!SetEnvironmentVariableW(std::wstring(name.begin(), name.end()).c_str(), folder.c_str()))
        return false;
    const std::wstring interpreter = CommandInterpreter();
    std::wstring command = ScriptCommandLine(interpreter);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(interpreter.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, folder.c_str(), &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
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
