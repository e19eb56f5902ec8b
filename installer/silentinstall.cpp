#include "installer/silentinstall.h"

#include "classlib/stringlist.h"
#include "classlib/win32/application.h"
#include "classlib/win32/autodialogs.h"
#include "classlib/win32/shell.h"
#include "common/texts.h"
#include "common/win32/runlock.h"
#include "installer/installrun.h"
#include "installer/questions.h"

namespace setup {

namespace {

// The questions whose Yes keeps the user's data: making a missing folder, and reusing the
// Start Menu folder of an earlier installation. Any other question, such as changing the
// environment of a newer registered version, is answered No.
const char* const kYesQuestions[] = {kCreateFolderQuestion, kUpdateShortcutsQuestion};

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
        // No window: the entries' captions have nowhere to go.
        payload_.OnArchiveProgress = [this](TObject*, uint8_t progress, bool& abort) {
            run_.ArchiveProgress(progress, abort);
        };
        payload_.OnProcessItemFailure = [this](TObject*, TAbArchiveItem* item, TAbProcessType,
                                               TAbErrorClass errorClass, int32_t errorCode) {
            run_.ItemFailed(*item, errorClass, errorCode);
        };
    }

    int Run() {
        ScopedDialogs scoped(dialogs_);
        if (!options_.Error.empty()) {
            Log("Bad command line: " + options_.Error);
            Log(kSetupUsage);
            return End(seBadCommandLine, "bad command line");
        }
        tarnwick::TRunLock lock;
        if (!lock.Taken()) {
            Log(std::string("Message: ") + tarnwick::MsgAnotherRun);
            return End(seAnotherRun, "another setup or removal of Tarnwick is running");
        }
        run_.OpenReadme = false;
        bool opened = false;
        CallGuarded([&] { opened = run_.OpenPayload(Application->ProgramFolder()); });
        // A missing or unreadable payload: the wizard would have shown its message and ended.
        if (!opened || problems_ > 0) return End(seRefused, "the installer could not start");

        const std::string folderField =
            options_.HasFolder ? options_.Folder : run_.ProposedFolder();
        const std::string menuField =
            options_.HasMenuName ? options_.MenuName : run_.ProposedStartMenuName();
        Log("Installing Tarnwick " + run_.PayloadVersion + " into " + InstallFolderOf(folderField));
        Log("Start Menu folder: " + SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + menuField);

        // The Install click; a run that does not finish takes back what it made.
        CallGuarded([&] {
            if (run_.Begin(folderField, menuField)) run_.Extract();
        });
        if (run_.InUse) return End(seInUse, "Tarnwick is in use");
        if (run_.WizardState != wsFinished)
            return End(seRefused, run_.WizardState == wsWelcome ? "installation refused"
                                                                : "installation failed");
        CallGuarded([this] { run_.ConfigureFonts(); }); // the Close button's step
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
    TAutoDialogs dialogs_{[](const std::string& text, TMsgDlgButtons buttons) {
        return SilentAnswer(text, buttons);
    }};
    TStringList log_;
    int problems_ = 0; // messages and failures shown in a box
    int warnings_ = 0; // lines of the warnings column
    TAbUnZipper payload_;
    TInstallRun run_{payload_, {}, [this](const std::string& warning) {
                         Log("Warning: " + warning);
                         ++warnings_;
                     }};
};

} // namespace

int SilentAnswer(const std::string& question, unsigned buttons) {
    for (const char* yes : kYesQuestions)
        if (question == yes) return mrYes;
    return (buttons & mbNo) ? mrNo : mrCancel;
}

int SilentInstall(const SetupOptions& options) {
    return SilentRun(options).Run();
}

} // namespace setup
