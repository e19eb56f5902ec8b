// A copy of the idle program in a folder, running until the test ends it.
#pragma once

#include "classlib/widetext.h"

#include <windows.h>

#include <string>

class RunningCopy {
public:
    // Copies the idle program to folder\name and starts it; Started() tells whether it runs.
    RunningCopy(const std::string& folder, const std::string& name) : Path(folder + "\\" + name) {
        std::string idle = std::string("Z:") + TARNWICK_IDLE_PROGRAM;
        for (char& c : idle)
            if (c == '/') c = '\\';
        if (!CopyFileW(ToWideText(idle).c_str(), ToWideText(Path).c_str(), FALSE)) return;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring command = L"\"" + ToWideText(Path) + L"\"";
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                            &pi))
            return;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        Id = pi.dwProcessId;
    }
    ~RunningCopy() { End(); }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    bool Started() const { return process_ != nullptr; }

    // Ends it and waits (minutes at most) until the system has let go of its file.
    void End() {
        if (!process_) return;
        TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 3 * 60 * 1000);
        CloseHandle(process_);
        process_ = nullptr;
    }

    std::string Path;
    DWORD Id = 0;

private:
    HANDLE process_ = nullptr;
};
