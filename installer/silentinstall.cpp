#include "installer/silentinstall.h"

#include "classlib/win32/application.h"
#include "classlib/win32/autodialogs.h"
#include "classlib/win32/shell.h"
#include "common/texts.h"
#include "common/win32/runlock.h"
#include "installer/installrun.h"
#include "installer/questions.h"
#include "installer/setuplog.h"

namespace setup {

namespace {

// The questions whose Yes keeps the user's data: making a missing folder, and reusing the
// Start Menu folder of an earlier installation. Any other question, such as changing the
// environment of a newer registered version, is answered No.
const char* const kYesQuestions[] = {kCreateFolderQuestion, kUpdateShortcutsQuestion};

class SilentRun {
public:
    explicit SilentRun(const SetupOptions& options) : options_(options), log_(options.LogFile) {
        dialogs_.OnEntry = [this](const TAutoDialogEntry& e) { LogAnswered(log_, e); };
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
            return log_.End(seBadCommandLine);
        }
        tarnwick::TRunLock lock;
        if (!lock.Taken()) {
            Log(std::string("Message: ") + tarnwick::MsgAnotherRun);
            return log_.End(seAnotherRun);
        }
        run_.OpenReadme = false;
        bool opened = false;
        CallGuarded([&] { opened = run_.OpenPayload(Application->ProgramFolder()); });
        // A missing or unreadable payload: the wizard would have shown its message and ended.
        if (!opened || log_.Problems() > 0) return log_.End(sePayloadBad);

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
        if (run_.WizardState != wsFinished) return log_.End(run_.StopCode);
        CallGuarded([this] { run_.ConfigureFonts(); }); // the Close button's step
        return log_.End(log_.Problems() + log_.Warnings() == 0 ? seInstalled
                                                               : seInstalledWithWarnings);
    }

private:
    void Log(const std::string& line) { log_.Add(line); }

    const SetupOptions& options_;
    TAutoDialogs dialogs_{[](const std::string& text, TMsgDlgButtons buttons) {
        return SilentAnswer(text, buttons);
    }};
    TSetupLog log_;
    TAbUnZipper payload_;
    TInstallRun run_{payload_, {}, [this](const std::string& warning) { log_.Warning(warning); }};
};

} // namespace

void LogAnswered(TSetupLog& log, const TAutoDialogEntry& entry) {
    switch (entry.kind) {
    case TAutoDialogEntry::kQuestion: log.Question(entry.Text, entry.Answer); break;
    case TAutoDialogEntry::kNotice: log.Message(entry.Text); break;
    case TAutoDialogEntry::kError: log.Error(entry.Text); break;
    }
}

int SilentAnswer(const std::string& question, unsigned buttons) {
    for (const char* yes : kYesQuestions)
        if (question == yes) return mrYes;
    return (buttons & mbNo) ? mrNo : mrCancel;
}

int SilentInstall(const SetupOptions& options) {
    return SilentRun(options).Run();
}

} // namespace setup
