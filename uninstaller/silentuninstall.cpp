#include "uninstaller/silentuninstall.h"

#include "classlib/widetext.h"
#include "classlib/win32/application.h"
#include "classlib/win32/autodialogs.h"
#include "classlib/win32/commandline.h"
#include "common/appsentry.h"
#include "uninstaller/uninstallform.h"

#include <windows.h>

namespace uninstall {

UninstallOptions ParseUninstallOptions(std::string arguments) {
    UninstallOptions options;
    for (std::string word = NextArgument(arguments); !word.empty();
         word = NextArgument(arguments)) {
        if (lstrcmpiW(ToWideText(word).c_str(), ToWideText(tarnwick::SilentSwitch).c_str()) == 0)
            options.Silent = true;
        else if (options.Error.empty())
            options.Error = "unknown switch " + word;
    }
    return options;
}

int SilentUninstall() {
    // Nobody to ask: a question is answered No, a message only ends the start.
    TAutoDialogs dialogs([](const std::string&, TMsgDlgButtons) { return mrNo; });
    ScopedDialogs scoped(dialogs);
    Application->CreateForm(Form1);
    if (Application->Terminated() || !dialogs.Transcript.empty()) return ueRefused;
    CallGuarded([] { Form1->Button1Click(); }); // YES
    // The run paces itself with the timer; its final tick closes the window.
    while (!Application->Terminated()) Application->HandleMessage();
    return ueStarted;
}

} // namespace uninstall
