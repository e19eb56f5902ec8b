#include "installer/silentinstall.h"

#include "classlib/fileservices.h"
#include "classlib/stringlist.h"
#include "classlib/win32/application.h"
#include "classlib/win32/autodialogs.h"
#include "classlib/win32/shell.h"
#include "common/texts.h"
#include "installer/folderpicker.h"
#include "installer/questions.h"
#include "installer/wizard.h"

#include <vector>

namespace setup {

using tarnwick::Trim;
using tarnwick::WithoutTrailingBackslash;

namespace {

// The questions whose Yes keeps the user's data: making a missing folder, and reusing the
// Start Menu folder of an earlier installation. Any other question, such as changing the
// environment of a newer registered version, is answered No.
const char* const kYesQuestions[] = {kCreateFolderQuestion, kUpdateShortcutsQuestion};

// The folders the Install click may make before anything else: removed again (when empty
// and made by this run) if the run does not get to its end.
class MadeFolders {
public:
    void Note(const std::string& folder) {
        if (!folder.empty() && !FileServices::DirectoryExists(folder)) made_.push_back(folder);
    }
    void RemoveEmpty() const {
        for (auto f = made_.rbegin(); f != made_.rend(); ++f) FileServices::RemoveFolder(*f);
    }

private:
    std::vector<std::string> made_;
};

class SilentRun {
public:
    explicit SilentRun(const SetupOptions& options) : options_(options) {
        dialogs_.OnEntry = [this](const TAutoDialogEntry& e) {
            switch (e.kind) {
            case TAutoDialogEntry::kQuestion:
                Log("Question: " + e.Text + " -> " + ModalResultName(e.Answer));
                break;
            case TAutoDialogEntry::kNotice:
                Log("Message: " + e.Text);
                ++problems_;
                break;
            case TAutoDialogEntry::kError:
                Log("Error: " + e.Text);
                ++problems_;
                break;
            }
        };
    }

    int Run() {
        ScopedDialogs scoped(dialogs_);
        if (!options_.Error.empty()) {
            Log("Bad command line: " + options_.Error);
            Log(kSetupUsage);
            return End(seBadCommandLine, "bad command line");
        }
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Form1->OpenReadme = false;
        for (int i = 0; i < Form1->errMemo.Lines.Count(); ++i) {
            Log("Warning: " + Form1->errMemo.Lines[i]);
            ++warnings_;
        }
        Form1->OnWarning = [this](const std::string& w) {
            Log("Warning: " + w);
            ++warnings_;
        };
        // A missing or unreadable payload: the wizard would have shown its message and ended.
        if (Application->Terminated() || problems_ > 0)
            return End(seRefused, "the installer could not start");

        if (options_.HasFolder) Form1->Edit1.SetText(options_.Folder);
        if (options_.HasMenuName) Form1->Edit2.SetText(options_.MenuName);
        const std::string folder = WithoutTrailingBackslash(Trim(Form1->Edit1.Text()));
        const std::string menu =
            SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + Form1->Edit2.Text();
        Log("Installing Tarnwick " + Form1->PayloadVersion + " into " + folder);
        Log("Start Menu folder: " + menu);
        MadeFolders made;
        made.Note(folder);
        made.Note(menu);
        made.Note(menu + "\\Manuals");

        CallGuarded([] { Form1->Button1Click(); }); // Install
        if (Form1->WizardState != wsFinished) {
            made.RemoveEmpty();
            return End(seRefused, Form1->WizardState == wsWelcome ? "installation refused"
                                                                  : "installation failed");
        }
        CallGuarded([] { Form1->Button1Click(); }); // Close: the fonts step
        return problems_ + warnings_ == 0 ? End(seInstalled, "installed")
                                          : End(seInstalledWithWarnings, "installed with warnings");
    }

private:
    void Log(const std::string& line) { log_.Add(line); }

    int End(int code, const std::string& result) {
        Log("Result: " + result + " (exit code " + std::to_string(code) + ")");
        if (!options_.LogFile.empty()) {
            try {
                log_.SaveToFile(options_.LogFile);
            } catch (const std::exception&) {
                // Nowhere left to tell: the exit code still says how the run ended.
            }
        }
        return code;
    }

    const SetupOptions& options_;
    TAutoDialogs dialogs_{
        [](const std::string& text, TMsgDlgButtons) { return SilentAnswer(text); }};
    TStringList log_;
    int problems_ = 0; // messages and failures shown in a box
    int warnings_ = 0; // lines of the warnings column
};

} // namespace

int SilentAnswer(const std::string& question) {
    for (const char* yes : kYesQuestions)
        if (question == yes) return mrYes;
    return mrNo;
}

int SilentInstall(const SetupOptions& options) {
    return SilentRun(options).Run();
}

} // namespace setup
