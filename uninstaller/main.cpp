// Uninstall.exe: removes the Tarnwick installation it stands in.
#include "application.h"
#include "uninstallform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->SetTitle("Uninstall");
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
