// setup.exe: the wizard, then the folder picker, then the message loop.
#include "classlib/win32/application.h"
#include "installer/folderpicker.h"
#include "installer/wizard.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->SetTitle("Tarnwick Setup");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
    return 0;
}
