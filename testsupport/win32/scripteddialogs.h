// Dialogs for tests: answers come from a queue and every dialog is recorded.
#pragma once

#include "classlib/win32/dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct TDialogCall {
    enum Kind { kMessageDlg, kShowMessage, kMessageBox, kException };
    Kind kind = kMessageDlg;
    std::string Text;
    std::string Caption;
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons = 0;
    unsigned Flags = 0;
    int Answer = 0;
};

// A dialog with only an OK button is answered OK without taking from the queue; any other
// takes the next queued answer, or DefaultAnswer when the queue is empty.
class TScriptedDialogs : public TDialogs {
public:
    void Answer(int result) { answers_.push_back(result); }
    size_t PendingAnswers() const { return answers_.size(); }

    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            unsigned options = 0) override;
    void ShowMessage(const std::string& text) override;
    int ShowMessageBox(const std::string& text, const std::string& caption,
                       unsigned flags) override;
    void ShowException(const std::string& message) override;

    // The texts asked so far, in order.
    std::vector<std::string> Texts() const;

    std::vector<TDialogCall> Calls;
    int DefaultAnswer = mrNone;
    // Runs while a dialog is "open", as user actions would, before it is answered.
    std::function<void(const TDialogCall&)> OnAsk;

private:
    int Take();
    void Record(TDialogCall call);
    void RecordOkOnly(TDialogCall::Kind kind, const std::string& text);

    std::deque<int> answers_;
};
