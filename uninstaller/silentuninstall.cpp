#include "uninstaller/silentuninstall.h"

#include "classlib/exceptions.h"
#include "classlib/widetext.h"
#include "classlib/win32/application.h"
#include "classlib/win32/autodialogs.h"
#include "classlib/win32/commandline.h"
#include "common/appsentry.h"
#include "common/texts.h"
#include "common/win32/runlock.h"
#include "uninstaller/uninstallform.h"

#include <windows.h>

namespace uninstall {

UninstallOptions ParseUninstallOptions(std::string arguments) {
    UninstallOptions options;
    for (std::string word = NextArgument(arguments); !word.empty();
         word = NextArgument(arguments)) {
        if (lstrcmpiW(ToWideText(word).c_str(), ToWideText(tarnwick::SilentSwitch).c_str()) == 0)
            options.Silent = true;
        else if (options.Error.empty())
            options.Error = "unknown switch " + word;
    }
    return options;
}

// The line as UTF-8: a redirected standard error is a file or a pipe, not a console.
static void ReportToStandardError(const std::string& line) {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || line.empty()) return;
    const std::wstring wide = ToWideText(line + "\r\n");
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &utf8[0], n, nullptr,
                            nullptr);
    DWORD written = 0;
    WriteFile(handle, utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

int SilentUninstall() {
    tarnwick::TRunLock lock;
    if (!lock.Taken()) {
        ReportToStandardError(tarnwick::MsgAnotherRun);
        return ueAnotherRun;
    }
    // Nobody to ask: a question is answered No (Cancel where it has no No), a message only
    // ends the start.
    TAutoDialogs dialogs([](const std::string&, TMsgDlgButtons buttons) {
        return buttons & mbNo ? mrNo : mrCancel;
    });
    ScopedDialogs scoped(dialogs);
    Application->CreateForm(Form1);
    if (Application->Terminated() || !dialogs.Transcript.empty()) return ueRefused;
    CallGuarded([] { Form1->Button1Click(); }); // YES
    // The run paces itself with the timer; its final tick closes the window.
    while (!Application->Terminated()) Application->HandleMessage();
    // What a user would have been told of programs in use or a folder left.
    if (Form1->ExitCode != ueStarted && !dialogs.Transcript.empty())
        ReportToStandardError(dialogs.Transcript.back().Text);
    // A script that did not start is rare and seldom the same twice: the system's word on it.
    if (Form1->ExitCode == ueFolderLeft && Form1->ScriptError != 0)
        ReportToStandardError(
            "The removal script did not start: " + SysErrorMessage(Form1->ScriptError) + " (" +
            std::to_string(Form1->ScriptError) + ")");
    return Form1->ExitCode;
}

} // namespace uninstall
