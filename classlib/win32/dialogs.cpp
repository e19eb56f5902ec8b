/*
 * Shows dialogs through MessageBoxW and lets callers swap the implementation. Dialogs() returns
 * whatever current points to, at first the Win32 version; a ScopedDialogs replaces it and puts the
 * previous one back when destroyed. Nested scopes must therefore end in reverse order, and the
 * replacement must outlive its scope.
 */
#include "classlib/win32/dialogs.h"

#include "classlib/widetext.h"
#include "classlib/win32/application.h"

namespace {

TWin32Dialogs win32Dialogs;
TDialogs* current = &win32Dialogs;

const char* CaptionOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
    }
    // Null tells MessageDlg to use the application's title instead.
    return nullptr;
}

UINT IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return MB_ICONWARNING;
    case mtError: return MB_ICONERROR;
    case mtInformation: return MB_ICONINFORMATION;
    case mtConfirmation: return MB_ICONQUESTION;
    case mtCustom: break;
    }
    return 0;
}

UINT ButtonsOf(TMsgDlgButtons buttons) {
    // Larger sets are tested first, since yes/no/cancel also contains yes/no. A set that completes
    // none of the combinations gets a single OK button.
    if ((buttons & mbYesNoCancel) == mbYesNoCancel) return MB_YESNOCANCEL;
    if ((buttons & mbYesNo) == mbYesNo) return MB_YESNO;
    if ((buttons & mbAbortRetryIgnore) == mbAbortRetryIgnore) return MB_ABORTRETRYIGNORE;
    if ((buttons & mbRetryCancel) == mbRetryCancel) return MB_RETRYCANCEL;
    if ((buttons & mbOKCancel) == mbOKCancel) return MB_OKCANCEL;
    return MB_OK;
}

} // namespace

TDialogs& Dialogs() {
    return *current;
}

ScopedDialogs::ScopedDialogs(TDialogs& dialogs) : previous_(current) {
    current = &dialogs;
}
ScopedDialogs::~ScopedDialogs() {
    current = previous_;
}

int TWin32Dialogs::ShowMessageBox(const std::string& text, const std::string& caption,
                                  unsigned flags) {
    // MB_TASKMODAL disables the thread's top-level windows only when no owner is given.
    HWND owner = (flags & MB_TASKMODAL) ? nullptr : GetActiveWindow();
    return ::MessageBoxW(owner, ToWideText(text).c_str(), ToWideText(caption).c_str(), flags);
}

TModalResult TWin32Dialogs::MessageDlg(const std::string& text, TMsgDlgType type,
                                       TMsgDlgButtons buttons, unsigned options) {
    const char* caption = CaptionOf(type);
    std::string title = caption ? caption : Application->Title();
    UINT flags = IconOf(type) | ButtonsOf(buttons);
    if (options & mdTaskModal) flags |= MB_TASKMODAL;
    // The MessageBoxW result is returned as the modal result without conversion.
    return ShowMessageBox(text, title, flags);
}

void TWin32Dialogs::ShowMessage(const std::string& text) {
    ShowMessageBox(text, Application->Title(), MB_OK);
}

void TWin32Dialogs::ShowException(const std::string& message) {
    ShowMessageBox(message, Application->Title(), MB_OK | MB_ICONSTOP);
}
