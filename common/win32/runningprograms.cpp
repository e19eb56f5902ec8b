/*
 * Takes a snapshot of the system's processes, finds the program file of each and keeps those whose
 * folder lies within the given one. The question to the user is built from that list, and asking
 * goes on until a new list comes back empty or the user gives up. Nothing is kept between rounds,
 * and since a program may start right after the snapshot, an empty list holds for that moment
 * only.
 */
#include "common/win32/runningprograms.h"

#include "classlib/widetext.h"
#include "classlib/win32/dialogs.h"
#include "common/texts.h"
#include "common/win32/folderidentity.h"

#include <windows.h>

#include <tlhelp32.h>

namespace tarnwick {

namespace {

// The program file of a process; empty when it cannot be queried.
std::string ImagePath(DWORD processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return {};
    std::wstring path(MAX_PATH, L'\0');
    // The buffer grows fourfold after each try that finds it too small: 260, 1040, 4160, then
    // 16640 units.
    for (int tries = 0; tries < 4; ++tries) {
        DWORD size = DWORD(path.size());
        if (QueryFullProcessImageNameW(process, 0, &path[0], &size)) {
            // On success size is the length without the closing null, so this cuts off the unused
            // rest of the buffer.
            path.resize(size);
            CloseHandle(process);
            return FromWideText(path);
        }
        // A larger buffer cures only this error; after any other one a new try would fail the same
        // way.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        path.assign(path.size() * 4, L'\0');
    }
    CloseHandle(process);
    return {};
}

} // namespace

std::vector<TRunningProgram> ProgramsRunningFrom(const std::string& folder) {
    std::vector<TRunningProgram> programs;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return programs;
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        // Id 0 is the system's idle process, which has no program file to query.
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
        const std::string path = ImagePath(entry.th32ProcessID);
        const size_t slash = path.find_last_of('\\');
        // ImagePath gives an empty text for a process it cannot query; that has no backslash, so
        // such a process drops out here.
        if (slash == std::string::npos) continue;
        if (FolderWithin(path.substr(0, slash), folder))
            programs.push_back({entry.th32ProcessID, path});
    }
    CloseHandle(snapshot);
    return programs;
}

std::string InUseMessage(const std::vector<TRunningProgram>& programs) {
    std::string text = MsgInUse;
    std::vector<std::string> named; // a program started twice is named once
    for (const TRunningProgram& program : programs) {
        bool seen = false;
        for (const std::string& name : named) seen = seen || SameTextNoCase(name, program.Path);
        if (seen) continue;
        named.push_back(program.Path);
        text += "\n" + program.Path;
    }
    return text;
}

bool ProgramsClosed(const std::string& folder) {
    for (;;) {
        const std::vector<TRunningProgram> programs = ProgramsRunningFrom(folder);
        if (programs.empty()) return true;
        // Any answer but Retry gives up. After Retry the list is taken anew, so a program started
        // in the meantime is named as well.
        if (MessageDlg(InUseMessage(programs), mtWarning, mbRetryCancel) != mrRetry) return false;
    }
}

} // namespace tarnwick
