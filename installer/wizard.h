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

    TImage Image1{this};
    TShape Shape1{this};
    TPanel Panel1{this};
    TLabel Label4{&Panel1};
    TLabel Label3{&Panel1};
    TLabel Label1{&Panel1};
    TEdit Edit1{&Panel1};
    TButton Button2{&Panel1};
    TLabel Label5{&Panel1};
    TEdit Edit2{&Panel1};
    TPanel Panel3{this};
    TLabel Label2{&Panel3};
    TProgressBar P{&Panel3};
    TPanel Panel4{this};
    TButton Button1{this};
    TLabel Label6{this};
    TBevel Bevel1{this};
    TMemo errMemo{this};
    TButton Button3{this};
    TAbMeter AbMeter1{this};
    TAbVCLMeterLink AbVCLMeterLink1;
    TAbUnZipper AbUnZipper1;

    // The wizard state, the payload's version and the run's steps.
    setup::TInstallRun InstallRun;

    void FormCreate();
    void ShowPage(int page);
    void Edit1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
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
