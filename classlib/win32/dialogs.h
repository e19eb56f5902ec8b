// Message dialogs behind one interface: the real message box, or a script in tests.
#pragma once

#include "classlib/win32/forms.h"

#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;
constexpr TMsgDlgButtons mbRetryCancel = mbRetry | mbCancel;

// Modal to the whole program rather than to the active window.
constexpr unsigned mdTaskModal = 1;

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // A question or notice with a type and buttons; returns the pressed button (mrYes, ...).
    virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type,
                                    TMsgDlgButtons buttons, unsigned options = 0) = 0;
    // A plain message box with an OK button, captioned with the application title.
    virtual void ShowMessage(const std::string& text) = 0;
    // A message box with MessageBox flags; returns IDOK, IDYES, ...
    virtual int ShowMessageBox(const std::string& text, const std::string& caption,
                               unsigned flags) = 0;
    // The error box for a failure that escaped an event handler.
    virtual void ShowException(const std::string& message) = 0;
};

// Shows real message boxes (MessageBoxA), owned by the active window.
class TWin32Dialogs : public TDialogs {
public:
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            unsigned options = 0) override;
    void ShowMessage(const std::string& text) override;
    int ShowMessageBox(const std::string& text, const std::string& caption,
                       unsigned flags) override;
    void ShowException(const std::string& message) override;
};

// The dialogs in use: the Win32 ones unless a test put others in place.
TDialogs& Dialogs();

// Puts dialogs in place for its lifetime.
class ScopedDialogs {
public:
    explicit ScopedDialogs(TDialogs& dialogs);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    TDialogs* previous_;
};

inline TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                               unsigned options = 0) {
    return Dialogs().MessageDlg(text, type, buttons, options);
}
inline void ShowMessage(const std::string& text) {
    Dialogs().ShowMessage(text);
}
