/*
 * Stands in for real dialogs by turning each request into a TDialogCall and passing it to Record.
 * The answer is settled before Record runs, so an answer queued from within OnAsk serves a later
 * dialog. Calls keeps the order in which dialogs opened.
 */
#include "testsupport/win32/scripteddialogs.h"

int TScriptedDialogs::Take() {
    if (answers_.empty()) return DefaultAnswer;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// Stores the call before running OnAsk, so a dialog opened from there is listed after this one.
// The copy stays valid when Calls grows meanwhile.
void TScriptedDialogs::Record(TDialogCall call) {
    Calls.push_back(call);
    if (OnAsk) OnAsk(call);
}

TModalResult TScriptedDialogs::MessageDlg(const std::string& text, TMsgDlgType type,
                                          TMsgDlgButtons buttons, unsigned options) {
    TDialogCall call;
    call.kind = TDialogCall::kMessageDlg;
    call.Text = text;
    call.Type = type;
    call.Buttons = buttons;
    call.Flags = options;
    call.Answer = buttons == mbOK ? mrOk : Take();
    Record(call);
    return call.Answer;
}

void TScriptedDialogs::ShowMessage(const std::string& text) {
    RecordOkOnly(TDialogCall::kShowMessage, text);
}

int TScriptedDialogs::ShowMessageBox(const std::string& text, const std::string& caption,
                                     unsigned flags) {
    TDialogCall call;
    call.kind = TDialogCall::kMessageBox;
    call.Text = text;
    call.Caption = caption;
    call.Flags = flags;
    // The mask drops icon and default-button flags, so MB_OK | MB_ICONERROR still counts as a
    // plain OK box.
    call.Answer = (flags & MB_TYPEMASK) == MB_OK ? IDOK : Take();
    Record(call);
    return call.Answer;
}

void TScriptedDialogs::ShowException(const std::string& message) {
    RecordOkOnly(TDialogCall::kException, message);
}

// A box with only OK asks nothing of the script.
void TScriptedDialogs::RecordOkOnly(TDialogCall::Kind kind, const std::string& text) {
    TDialogCall call;
    call.kind = kind;
    call.Text = text;
    call.Buttons = mbOK;
    call.Answer = mrOk;
    Record(call);
}

std::vector<std::string> TScriptedDialogs::Texts() const {
    std::vector<std::string> texts;
    for (const TDialogCall& c : Calls) texts.push_back(c.Text);
    return texts;
}
