// Dialogs for a run without a window: each question is answered by a rule, and every dialog
// is kept with its answer, so the run can report what a user would have seen.
#pragma once

#include "classlib/win32/dialogs.h"

#include <functional>
#include <string>
#include <vector>

struct TAutoDialogEntry {
    enum Kind { kQuestion, kNotice, kError };
    Kind kind = kNotice;
    std::string Text;
    int Answer = 0; // mrYes, mrNo, ... for a question; mrOk otherwise
};

class TAutoDialogs : public TDialogs {
public:
    // Answers a question (a dialog with more than an OK button): mrYes, mrNo, ...
    using Rule = std::function<TModalResult(const std::string& text, TMsgDlgButtons buttons)>;
    explicit TAutoDialogs(Rule rule) : rule_(std::move(rule)) {}

    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            unsigned options = 0) override;
    void ShowMessage(const std::string& text) override;
    int ShowMessageBox(const std::string& text, const std::string& caption,
                       unsigned flags) override;
    void ShowException(const std::string& message) override;

    std::vector<TAutoDialogEntry> Transcript;
    // Called for each entry as it is added.
    std::function<void(const TAutoDialogEntry&)> OnEntry;

private:
    TModalResult Ask(const std::string& text, TMsgDlgButtons buttons);
    void Add(TAutoDialogEntry::Kind kind, const std::string& text, int answer);

    Rule rule_;
};

// "Yes", "No", "OK", ... for a modal result.
const char* ModalResultName(int result);
