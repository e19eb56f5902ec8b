// Uninstall.exe: removes the Tarnwick installation it stands in.
#include "classlib/win32/application.h"
#include "uninstaller/uninstallform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->SetTitle("Uninstall");
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
