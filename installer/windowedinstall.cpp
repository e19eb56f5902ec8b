#include "installer/windowedinstall.h"

#include "classlib/win32/application.h"
#include "classlib/win32/autodialogs.h"
#include "classlib/win32/timer.h"
#include "common/texts.h"
#include "common/win32/runlock.h"
#include "installer/folderpicker.h"
#include "installer/setuplog.h"
#include "installer/silentinstall.h"
#include "installer/wizard.h"

namespace setup {

namespace {

// The Install click, then the Close button or the end of the program: what a user of the
// wizard would click, with nobody there.
void RunUnattended() {
    CallGuarded([] { Form1->Button1Click(); });
    if (Form1->InstallRun.WizardState == wsFinished) CallGuarded([] { Form1->Button1Click(); });
    // A run that stopped, or a fonts step that failed: nobody is there to close the window.
    if (!Application->Terminated()) Application->Terminate();
}

} // namespace

int WindowedInstall(const SetupOptions& options) {
    TSetupLog log(options.LogFile);
    TLoggedDialogs shown(Dialogs(), log);
    TAutoDialogs answered([](const std::string& text, TMsgDlgButtons buttons) {
        return SilentAnswer(text, buttons);
    });
    answered.OnEntry = [&log](const TAutoDialogEntry& e) { LogAnswered(log, e); };
    ScopedDialogs scoped(options.Progress ? static_cast<TDialogs&>(answered) : shown);

    tarnwick::TRunLock lock;
    if (!lock.Taken()) {
        ShowMessage(tarnwick::MsgAnotherRun);
        return log.End(seAnotherRun);
    }
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->InstallRun.OpenReadme = !options.Progress; // nobody is there to read it
    if (options.HasFolder) Form1->Edit1.SetText(options.Folder);
    if (options.HasMenuName) Form1->Edit2.SetText(options.MenuName);
    // No payload: the wizard said so and ends.
    if (Application->Terminated()) {
        Application->Run();
        return log.End(sePayloadBad);
    }

    TTimer start;
    start.SetEnabled(false);
    if (options.Progress) {
        start.SetInterval(1);
        start.SetOnTimer([&start] {
            start.SetEnabled(false);
            RunUnattended();
        });
        start.SetEnabled(true);
    }
    Application->MainForm()->Show();
    while (!Application->Terminated()) Application->HandleMessage();

    for (int i = 0; i < Form1->errMemo.Lines.Count(); ++i) log.Warning(Form1->errMemo.Lines[i]);
    int code = Form1->InstallRun.ExitCode();
    // As /S counts them: with nobody to answer, each message is a problem of the run.
    if (options.Progress && code == seInstalled && log.Problems() > 0)
        code = seInstalledWithWarnings;
    Application->Run(); // frees the forms
    return log.End(code);
}

} // namespace setup
