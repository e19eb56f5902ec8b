// The installer's wizard window: welcome, progress and finished pages on one surface, the
// main button whose role follows the wizard state, and a warnings column beside the pages.
#pragma once

#include "archive/unzipper.h"
#include "classlib/win32/comctrls.h"
#include "classlib/win32/extctrls.h"
#include "classlib/win32/forms.h"
#include "classlib/win32/stdctrls.h"
#include "installer/meter.h"
#include "installer/rollback.h"

#include <cstdint>
#include <functional>
#include <string>

enum : uint32_t { wsWelcome = 0, wsInstalling = 1, wsFinished = 2, wsCancelRequested = 4 };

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

    uint32_t WizardState = wsWelcome;
    std::string PayloadVersion;
    bool FinishPending = false;
    // Off for a run without a window: nobody is there to read the readme.
    bool OpenReadme = true;
    // Told of each warning as it is added to the column.
    std::function<void(const std::string&)> OnWarning;

    void FormCreate();
    void ShowPage(int page);
    void Edit1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void FormClose(TCloseAction& action);
    void AddWarning(const std::string& message);

    bool CreateStartMenuFolder(const std::string& name);
    void CreateShortcut(const std::string& target, const std::string& linkFile,
                        const std::string& arguments, const std::string& subfolder);
    void FinishInstallation();

    void AbUnZipper1ArchiveProgress(TObject* Sender, uint8_t Progress, bool& Abort);
    void AbUnZipper1ArchiveItemProgress(TObject* Sender, TAbArchiveItem* Item, uint8_t Progress,
                                        bool& Abort);
    void AbUnZipper1ProcessItemFailure(TObject* Sender, TAbArchiveItem* Item,
                                       TAbProcessType ProcessType, TAbErrorClass ErrorClass,
                                       int32_t ErrorCode);

    // True while the install run's extraction call is on the stack.
    bool Extracting() const { return extracting_; }

private:
    void Install();
    void RunInstall(const std::string& folder);
    // The trimmed folder field without a trailing '\'.
    std::string InstallFolder() const;
    // The trimmed Start Menu field, the one spelling of the name used everywhere.
    std::string StartMenuName() const;
    void RollBack();
    bool extracting_ = false;
    bool fontsConfigured_ = false;
    setup::TInstallRollback rollback_;
};

extern TForm1* Form1;
