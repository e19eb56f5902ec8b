// Uninstall.exe: removes the Tarnwick installation it stands in; with /S without asking.
#include "classlib/win32/application.h"
#include "classlib/win32/commandline.h"
#include "classlib/win32/dialogs.h"
#include "common/texts.h"
#include "common/win32/runlock.h"
#include "uninstaller/silentuninstall.h"
#include "uninstaller/uninstallform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->SetTitle("Uninstall");
    const uninstall::UninstallOptions options =
        uninstall::ParseUninstallOptions(CommandLineArguments());
    // Under /S the exit code is the only report of a bad command line, since a box would wait for
    // someone to press it.
    if (!options.Error.empty()) {
        if (!options.Silent)
            ShowMessage(std::string(uninstall::kUninstallUsage) + "\n\n" + options.Error);
        return uninstall::ueBadCommandLine;
    }
    if (options.Silent) return uninstall::SilentUninstall();
    // SilentUninstall takes a TRunLock of its own, so this one is made only after that branch has
    // returned. It is held until WinMain ends.
    tarnwick::TRunLock lock;
    if (!lock.Taken()) {
        ShowMessage(tarnwick::MsgAnotherRun);
        return uninstall::ueAnotherRun;
    }
    Application->CreateForm(Form1);
    // Making the form can already end the application; then nothing is shown and the loop below is
    // skipped.
    if (!Application->Terminated() && Application->MainForm()) Application->MainForm()->Show();
    while (!Application->Terminated()) Application->HandleMessage();
    const int code = Form1->ExitCode; // read before Run frees the forms
    Application->Run();
    return code;
}
