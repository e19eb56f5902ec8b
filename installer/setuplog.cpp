/*
 * Gathers the lines of a run in memory; only End writes them out, so a run killed earlier leaves
 * none in the file. The logged dialogs show each box first, then note it by its buttons: a choice
 * becomes a question with its answer, a lone OK a message. Messages and errors raise the problem
 * count, questions do not.
 */
#include "installer/setuplog.h"

#include "classlib/win32/autodialogs.h"
#include "installer/exitcodes.h"

#include <exception>

namespace setup {

void TSetupLog::Question(const std::string& text, int answer) {
    Add("Question: " + text + " -> " + ModalResultName(answer));
}

void TSetupLog::Message(const std::string& text) {
    Add("Message: " + text);
    ++problems_;
}

void TSetupLog::Error(const std::string& text) {
    Add("Error: " + text);
    ++problems_;
}

int TSetupLog::End(int code) {
    std::string meaning = "exit code " + std::to_string(code);
    // A code without a row keeps its number as the meaning, so the result line is still complete.
    for (const ExitCodeRow& row : kSetupExitCodes)
        if (row.Code == code) meaning = row.Meaning;
    Add("Result: " + meaning + " (exit code " + std::to_string(code) + ")");
    if (!file_.empty()) {
        try {
            lines_.SaveToFile(file_);
        } catch (const std::exception&) {
            // Nowhere left to tell: the exit code still says how the run ended.
        }
    }
    return code;
}

TModalResult TLoggedDialogs::MessageDlg(const std::string& text, TMsgDlgType type,
                                        TMsgDlgButtons buttons, unsigned options) {
    const TModalResult answer = shown_.MessageDlg(text, type, buttons, options);
    if ((buttons & ~mbOK) == 0)
        log_.Message(text);
    else
        log_.Question(text, answer);
    return answer;
}

void TLoggedDialogs::ShowMessage(const std::string& text) {
    shown_.ShowMessage(text);
    log_.Message(text);
}

int TLoggedDialogs::ShowMessageBox(const std::string& text, const std::string& caption,
                                   unsigned flags) {
    const int answer = shown_.ShowMessageBox(text, caption, flags);
    // MB_OK is zero and cannot be tested as a bit: the mask first drops the icon bits, so an OK
    // box with an error icon still counts as a message.
    if ((flags & MB_TYPEMASK) == MB_OK)
        log_.Message(text);
    else
        log_.Question(text, answer);
    return answer;
}

void TLoggedDialogs::ShowException(const std::string& message) {
    shown_.ShowException(message);
    log_.Error(message);
}

} // namespace setup
