// What a run of setup.exe writes to the file /LOG= names, in every mode: the questions with
// their answers, the messages, the warnings, and the result with its exit code.
#pragma once

#include "classlib/stringlist.h"
#include "classlib/win32/dialogs.h"

#include <string>

namespace setup {

class TSetupLog {
public:
    explicit TSetupLog(std::string file) : file_(std::move(file)) {}

    void Add(const std::string& line) { lines_.Add(line); }
    void Question(const std::string& text, int answer);
    // A message or an error box: the run did not go as asked.
    void Message(const std::string& text);
    void Error(const std::string& text);
    void Warning(const std::string& text) {
        Add("Warning: " + text);
        ++warnings_;
    }
    int Problems() const { return problems_; }
    int Warnings() const { return warnings_; }

    // The result line, then the file written (when one is named); returns code.
    int End(int code);

private:
    std::string file_;
    TStringList lines_;
    int problems_ = 0;
    int warnings_ = 0;
};

// The dialogs of a window that is there: shown as ever, and each one logged.
class TLoggedDialogs : public TDialogs {
public:
    TLoggedDialogs(TDialogs& shown, TSetupLog& log) : shown_(shown), log_(log) {}

    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                            unsigned options = 0) override;
    void ShowMessage(const std::string& text) override;
    int ShowMessageBox(const std::string& text, const std::string& caption,
                       unsigned flags) override;
    void ShowException(const std::string& message) override;

private:
    TDialogs& shown_;
    TSetupLog& log_;
};

} // namespace setup
