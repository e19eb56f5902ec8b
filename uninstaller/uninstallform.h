// The uninstaller's window: a confirmation page, a progress page and the hidden working lists.
#pragma once

#include "classlib/win32/comctrls.h"
#include "classlib/win32/extctrls.h"
#include "classlib/win32/forms.h"
#include "classlib/win32/stdctrls.h"
#include "classlib/win32/timer.h"
#include "uninstaller/exitcodes.h"

#include <cstdint>
#include <functional>
#include <string>

class TForm1 : public TForm {
public:
    TForm1();

    TShape Shape1{this};                // the picture's frame
    TImage Image1{this};                // the product picture
    TPanel Panel2{this};                // the confirmation page
    TLabel Label1{&Panel2};             // its heading
    TLabel Label2{&Panel2};             // what will be deleted
    TLabel Label3{&Panel2};             // "Are you sure?"
    TButton Button1{&Panel2};           // YES
    TButton Button2{&Panel2};           // NO, the default button
    TPanel Panel1{this};                // the progress page, moved up by YES
    TLabel Label5{&Panel1};             // its heading
    TLabel Label4{&Panel1};             // its status line, the file being deleted
    TProgressBar ProgressBar1{&Panel1}; // files left to delete
    TMemo Memo1{this};                  // the install log's lines, as loaded
    TMemo Memo2{this};                  // the deletion queue, taken from the top
    TMemo Memo3{this};                  // each deletion's result
    TListBox L{this};                   // the folder set to prune, sorted: parents first
    TMemo Memo4{this};                  // the self-removal script
    TTimer Timer1;                      // paces the removal run, one step a tick

    // The folder the program runs from, once the record named it: the only one it removes.
    std::string InstallationFolder;
    // The record's folder text as setup wrote it, which its registry values repeat.
    std::string RecordedFolder;
    std::string StartMenuFolder;
    std::string InstalledVersion;
    int PrunePassCount = 0;

    void FormCreate();
    void Button1Click(); // YES: starts the removal run
    void Button2Click(); // NO: closes, nothing changed
    void Timer1Timer();  // one step of the removal run

    static std::string EntryOfLogLine(const std::string& line);
    bool DeleteShortcut(const std::string& name);
    bool DeleteRecordFile(const std::string& path);
    void StartSelfRemoval();

    // Starts the written script (its full name, and the folder it removes); false when it did
    // not start. The command interpreter unless a test puts something else in place.
    std::function<bool(const std::string& script, const std::string& folder)> StartScript;
    bool ScriptStarted = false; // the script was written, read back and started
    uint32_t ScriptError = 0;   // the system's error when it was not
    // How the program ends, with or without its window: closed before YES is No.
    int ExitCode = uninstall::ueCancelled;

private:
    void FileTick();
    void FolderPass();
    void FinalTick();
    void Refuse(const char* message);
};

extern TForm1* Form1;
