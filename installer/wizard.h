// The installer's wizard window: welcome, progress and finished pages on one surface, the
// main button whose role follows the wizard state, and a warnings column beside the pages.
// The installation itself is the install run's; the handlers forward to it.
#pragma once

#include "archive/unzipper.h"
#include "classlib/win32/comctrls.h"
#include "classlib/win32/extctrls.h"
#include "classlib/win32/forms.h"
#include "classlib/win32/stdctrls.h"
#include "installer/installrun.h"
#include "installer/meter.h"

#include <cstdint>
#include <string>

constexpr int kNarrowWidth = 459;
constexpr int kWideWidth = 766;

class TForm1 : public TForm {
public:
    TForm1();

    TImage Image1{this};      // the product picture, on every page
    TShape Shape1{this};      // its green frame
    TPanel Panel1{this};      // the welcome page
    TLabel Label4{&Panel1};   // its heading
    TLabel Label3{&Panel1};   // its explanation
    TLabel Label1{&Panel1};   // "Install to"
    TEdit Edit1{&Panel1};     // the installation folder field
    TButton Button2{&Panel1}; // Browse: the folder picker
    TLabel Label5{&Panel1};   // "Start Menu Folder"
    TEdit Edit2{&Panel1};     // the Start Menu folder name field
    TPanel Panel3{this};      // the progress page
    TLabel Label2{&Panel3};   // its status line, "Extracting:" and the entry
    TProgressBar P{&Panel3};  // the overall progress
    TPanel Panel4{this};      // the finished page
    TButton Button1{this};    // the main button: Install, Cancel or Close by state
    TLabel Label6{this};      // the warnings column's heading
    TBevel Bevel1{this};      // its frame
    TMemo errMemo{this};      // the warnings column, one warning a line
    TButton Button3{this};    // never shown: its click is the fonts configuration step
    TAbMeter AbMeter1{this};  // invisible: lets Cancel through between entries
    TAbVCLMeterLink AbVCLMeterLink1;
    TAbUnZipper AbUnZipper1; // the payload, Tarnwick.zip

    // The wizard state, the payload's version and the run's steps.
    setup::TInstallRun InstallRun;

    void FormCreate();
    void ShowPage(int page); // 0 welcome, 1 progress, 2 finished
    void Edit1Change();      // of both fields: Install needs a folder
    void Button1Click();
    void Button2Click();
    void Button3Click(); // the fonts configuration step
    void FormClose(TCloseAction& action);
    void AddWarning(const std::string& message);

    void AbUnZipper1ArchiveProgress(TObject* Sender, uint8_t Progress, bool& Abort);
    void AbUnZipper1ArchiveItemProgress(TObject* Sender, TAbArchiveItem* Item, uint8_t Progress,
                                        bool& Abort);
    void AbUnZipper1ProcessItemFailure(TObject* Sender, TAbArchiveItem* Item,
                                       TAbProcessType ProcessType, TAbErrorClass ErrorClass,
                                       int32_t ErrorCode);

private:
    void Install();
};

extern TForm1* Form1;
