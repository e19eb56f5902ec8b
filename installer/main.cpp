// setup.exe: the wizard, then the folder picker, then the message loop; with /S the same
// installation without a window, with /PROGRESS with its progress page only.
#include "classlib/win32/application.h"
#include "classlib/win32/commandline.h"
#include "classlib/win32/dialogs.h"
#include "installer/silentinstall.h"
#include "installer/windowedinstall.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->SetTitle("Tarnwick Setup");
    const setup::SetupOptions options = setup::ParseSetupOptions(CommandLineArguments());
    // A mistyped line changes nothing; only the wizard has a window to say so in.
    if (!options.Error.empty() && !options.Silent && !options.Progress)
        ShowMessage(std::string(setup::kSetupUsage) + "\n\n" + options.Error);
    if (options.Silent || !options.Error.empty()) return setup::SilentInstall(options);
    return setup::WindowedInstall(options);
}
