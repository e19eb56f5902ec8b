/*
 * Turns dialogs into data for a run without windows. Each of the four public calls ends in Add,
 * which appends to Transcript and then reports the entry through OnEntry. Questions and notices
 * get there by way of Ask, which decides the answer, while exceptions go straight to Add as
 * errors.
 */
#include "classlib/win32/autodialogs.h"

namespace {

TMsgDlgButtons ButtonsOfFlags(unsigned flags) {
    // The mask drops icon and modality bits, so MB_YESNO | MB_ICONQUESTION still selects mbYesNo.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return mbOKCancel;
    case MB_ABORTRETRYIGNORE: return mbAbortRetryIgnore;
    case MB_YESNOCANCEL: return mbYesNoCancel;
    case MB_YESNO: return mbYesNo;
    case MB_RETRYCANCEL: return mbRetry | mbCancel;
    default: return mbOK;
    }
}

} // namespace

void TAutoDialogs::Add(TAutoDialogEntry::Kind kind, const std::string& text, int answer) {
    Transcript.push_back({kind, text, answer});
    if (OnEntry) OnEntry(Transcript.back());
}

TModalResult TAutoDialogs::Ask(const std::string& text, TMsgDlgButtons buttons) {
    // A set with nothing beyond OK, the empty set included, is a notice and never reaches the
    // rule.
    if ((buttons & ~mbOK) == 0) {
        Add(TAutoDialogEntry::kNotice, text, mrOk);
        return mrOk;
    }
    // An empty rule means mrNo, whichever buttons were offered.
    TModalResult answer = rule_ ? rule_(text, buttons) : mrNo;
    Add(TAutoDialogEntry::kQuestion, text, answer);
    return answer;
}

TModalResult TAutoDialogs::MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons buttons,
                                      unsigned) {
    return Ask(text, buttons);
}

void TAutoDialogs::ShowMessage(const std::string& text) {
    Ask(text, mbOK);
}

int TAutoDialogs::ShowMessageBox(const std::string& text, const std::string&, unsigned flags) {
    return Ask(text, ButtonsOfFlags(flags));
}

void TAutoDialogs::ShowException(const std::string& message) {
    Add(TAutoDialogEntry::kError, message, mrOk);
}

const char* ModalResultName(int result) {
    switch (result) {
    case mrOk: return "OK";
    case mrCancel: return "Cancel";
    case mrAbort: return "Abort";
    case mrRetry: return "Retry";
    case mrIgnore: return "Ignore";
    case mrYes: return "Yes";
    case mrNo: return "No";
    default: return "none";
    }
}
