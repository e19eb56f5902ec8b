// The uninstaller's window: a confirmation page, a progress page and the hidden working lists.
#pragma once

#include "classlib/win32/comctrls.h"
#include "classlib/win32/extctrls.h"
#include "classlib/win32/forms.h"
#include "classlib/win32/stdctrls.h"
#include "classlib/win32/timer.h"

#include <functional>
#include <string>

class TForm1 : public TForm {
public:
    TForm1();

    TShape Shape1{this};
    TImage Image1{this};
    TPanel Panel2{this};
    TLabel Label1{&Panel2};
    TLabel Label2{&Panel2};
    TLabel Label3{&Panel2};
    TButton Button1{&Panel2};
    TButton Button2{&Panel2};
    TPanel Panel1{this};
    TLabel Label5{&Panel1};
    TLabel Label4{&Panel1};
    TProgressBar ProgressBar1{&Panel1};
    TMemo Memo1{this};
    TMemo Memo2{this};
    TMemo Memo3{this};
    TListBox L{this};
    TMemo Memo4{this};
    TTimer Timer1;

    std::string InstallationFolder;
    std::string StartMenuFolder;
    std::string InstalledVersion;
    int PrunePassCount = 0;

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Timer1Timer();

    static std::string EntryOfLogLine(const std::string& line);
    bool DeleteShortcut(const std::string& name);
    bool DeleteRecordFile(const std::string& path);
    void StartSelfRemoval();

    // Starts the written script (its full name, and the folder to run it in); the shell's
    // "open" unless a test puts something else in place.
    std::function<void(const std::string& script, const std::string& folder)> StartScript;

private:
    void FileTick();
    void FolderPass();
    void FinalTick();
    void Refuse(const char* message);
};

extern TForm1* Form1;
