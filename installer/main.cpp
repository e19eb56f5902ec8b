// setup.exe: the wizard, then the folder picker, then the message loop; with /S the same
// installation without a window.
#include "classlib/win32/application.h"
#include "classlib/win32/commandline.h"
#include "classlib/win32/dialogs.h"
#include "common/texts.h"
#include "common/win32/runlock.h"
#include "installer/folderpicker.h"
#include "installer/silentinstall.h"
#include "installer/wizard.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->SetTitle("Tarnwick Setup");
    const setup::SetupOptions options = setup::ParseSetupOptions(CommandLineArguments());
    if (options.Silent) return setup::SilentInstall(options);
    if (!options.Error.empty()) {
        ShowMessage(std::string(setup::kSetupUsage) + "\n\n" + options.Error);
        return setup::seBadCommandLine;
    }
    tarnwick::TRunLock lock;
    if (!lock.Taken()) {
        ShowMessage(tarnwick::MsgAnotherRun);
        return setup::seAnotherRun;
    }
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    if (options.HasFolder) Form1->Edit1.SetText(options.Folder);
    if (options.HasMenuName) Form1->Edit2.SetText(options.MenuName);
    Application->Run();
    return 0;
}
