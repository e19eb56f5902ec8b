/*
 * Lays out the setup window and joins its controls to InstallRun, which does the installing.
 * Control passes both ways: clicks and unzipper events go to InstallRun, and InstallRun calls back
 * to change the page, progress, status line, focus and warnings. The constructor only builds and
 * wires; FormCreate then opens the payload and fills the fields, so it has to run before Install
 * can have anything to extract. WizardState decides what the main button does, while FormClose
 * goes by that button's caption.
 */
#include "installer/wizard.h"

#include "classlib/win32/application.h"
#include "common/texts.h"
#include "installer/controlids.h"
#include "installer/folderpicker.h"

#include <utility>

TForm1* Form1 = nullptr;

static const TColor kPageColor = TColorRGB(228, 228, 228);
static const TColor kFieldColor = TColorRGB(242, 242, 242);

// InstallRun gets AbUnZipper1 by name here, which works because the class declares the unzipper
// before it. The callbacks capture this, so the form must stay at one address and outlive any run.
TForm1::TForm1()
    : TForm("TForm1"),
      InstallRun(AbUnZipper1,
                 {[this](int page) { ShowPage(page); },
                  [this](uint8_t percent) { P.SetPosition(percent); },
                  [this](const std::string& caption) { Label2.SetCaption(caption); },
                  [this] { Edit2.SetFocus(); }, [this] { Edit1.SetFocus(); }},
                 [this](const std::string& warning) { AddWarning(warning); }) {
    // Controls left out of this table, such as Image1, Shape1, Bevel1 and AbMeter1, get no id from
    // the form.
    const std::pair<TWinControl*, int> ids[] = {
        {&Panel1, WizardId::Panel1},   {&Label4, WizardId::Label4}, {&Label3, WizardId::Label3},
        {&Label1, WizardId::Label1},   {&Edit1, WizardId::Edit1},   {&Button2, WizardId::Button2},
        {&Label5, WizardId::Label5},   {&Edit2, WizardId::Edit2},   {&Panel3, WizardId::Panel3},
        {&Label2, WizardId::Label2},   {&P, WizardId::P},           {&Panel4, WizardId::Panel4},
        {&Button1, WizardId::Button1}, {&Label6, WizardId::Label6}, {&errMemo, WizardId::errMemo},
        {&Button3, WizardId::Button3},
    };
    for (const auto& [control, id] : ids) control->SetControlId(id);

    SetCaption("Tarnwick Setup");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetColor(kPageColor);
    SetFont(TFont{"MS Sans Serif", -11, 0, clWindowText});
    // With a client width of 452, the warnings column starting at x 480 lies beyond the right edge
    // until AddWarning widens the window.
    SetClientSize(452, 173);

    Shape1.SetBounds(4, 8, 104, 134);
    Shape1.SetPen(TPen{clGreen, 2});
    Shape1.SetBrush(TBrush{clWhite, bsClear});
    Image1.SetBounds(6, 10, 100, 130);
    Image1.SetStretch(true);
    Image1.SetCenter(true);
    Image1.LoadFromResourceName("PRODUCT");

    // The three pages cover the same rectangle, 112 + 340 = 452 being the full client width, so
    // ShowPage has to keep just one of them visible.
    for (TPanel* page : {&Panel1, &Panel3, &Panel4}) {
        page->SetBounds(112, 0, 340, 137);
        page->SetBevelOuter(bvNone);
        page->SetCaption("");
    }
    Label4.SetBounds(8, 8, 324, 13);
    Label4.SetCaption("Welcome to the Tarnwick Installer");
    Label4.SetFontStyle(fsBold);
    Label3.SetAutoSize(false);
    Label3.SetBounds(8, 28, 324, 28);
    Label3.SetAlignment(taCenter);
    Label3.SetWordWrap(true);
    Label3.SetCaption("This Program will install Tarnwick in the following folder. To choose a "
                      "different folder, click Browse");
    Label1.SetBounds(8, 62, 60, 13);
    Label1.SetCaption("Install to");
    Edit1.SetBounds(8, 78, 240, 18);
    Edit1.SetBorderStyle(bsNoBorder);
    Edit1.SetColor(kFieldColor);
    // This text and the one for Edit2 stand only until FormCreate writes the proposed values over
    // them.
    Edit1.SetText("C:\\Projects\\Edit1");
    Button2.SetBounds(256, 75, 75, 23);
    Button2.SetCaption("Browse...");
    Label5.SetBounds(8, 102, 100, 13);
    Label5.SetCaption("Start Menu Folder");
    Edit2.SetBounds(8, 118, 240, 18);
    Edit2.SetBorderStyle(bsNoBorder);
    Edit2.SetColor(kFieldColor);
    Edit2.SetText("Tarnwick-win");

    Label2.SetAutoSize(false);
    Label2.SetBounds(8, 40, 324, 13);
    Label2.SetCaption("Extracting:");
    P.SetBounds(8, 62, 324, 17);
    P.SetRange(0, 100);
    P.SetSmooth(true);

    Panel4.SetCaption("You have successfully installed Tarnwick.");
    Panel4.SetFontStyle(fsBold);
    Panel4.SetAlignment(taCenter);
    Panel4.Hide();

    Button1.SetBounds(360, 142, 85, 25);
    Button1.SetCaption("Install");
    Button1.SetFontStyle(fsBold);
    Button1.SetDefault(true);

    Label6.SetBounds(482, 4, 273, 13);
    Label6.SetCaption("Tarnwick Installation Warnings");
    Bevel1.SetBounds(480, 2, 277, 169);
    Bevel1.SetShape(bsFrame);
    errMemo.SetBounds(482, 20, 273, 147);
    errMemo.SetWordWrap(false);
    errMemo.SetScrollBars(ssBoth);
    errMemo.SetReadOnly(true);
    errMemo.SetColor(clWindow);

    // Button3 has no size and is hidden because code alone presses it, through Button3.Click() in
    // Button1Click.
    Button3.SetBounds(360, 142, 0, 0);
    Button3.Hide();
    AbMeter1.SetBounds(112, 140, 100, 8);
    AbMeter1.Hide();
    AbVCLMeterLink1.Meter = &AbMeter1;

    AbUnZipper1.ArchiveProgressMeter = &AbVCLMeterLink1;
    // The abort flag is passed on by reference, so a cancel set by InstallRun reaches the
    // unzipper.
    AbUnZipper1.OnArchiveProgress = [this](TObject* s, uint8_t p, bool& a) {
        AbUnZipper1ArchiveProgress(s, p, a);
    };
    AbUnZipper1.OnArchiveItemProgress = [this](TObject* s, TAbArchiveItem* i, uint8_t p, bool& a) {
        AbUnZipper1ArchiveItemProgress(s, i, p, a);
    };
    AbUnZipper1.OnProcessItemFailure = [this](TObject* s, TAbArchiveItem* i, TAbProcessType t,
                                              TAbErrorClass c, int32_t e) {
        AbUnZipper1ProcessItemFailure(s, i, t, c, e);
    };

    // The handlers are attached after the initial texts are set, so those texts do not run
    // Edit1Change. Both fields share one handler.
    Edit1.OnChange = [this] { Edit1Change(); };
    Edit2.OnChange = [this] { Edit1Change(); };
    Button1.OnClick = [this] { Button1Click(); };
    Button2.OnClick = [this] { Button2Click(); };
    Button3.OnClick = [this] { Button3Click(); };
    OnCreate = [this] { FormCreate(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
}

// Without a payload the program is told to terminate, and the early return leaves the fields and
// the page untouched.
void TForm1::FormCreate() {
    if (!InstallRun.OpenPayload(Application->ProgramFolder())) {
        Application->Terminate();
        return;
    }
    Edit1.SetText(InstallRun.ProposedFolder());
    Edit2.SetText(InstallRun.ProposedStartMenuName());
    ShowPage(0);
}

// A page outside 0 to 2 hides all three panels and leaves the button caption as it was. The
// caption for page 2 is also the text FormClose compares with, so the two must change together.
void TForm1::ShowPage(int page) {
    static const char* const captions[] = {"Install", "Cancel", "Close"};
    Panel1.SetVisible(page == 0);
    Panel3.SetVisible(page == 1);
    Panel4.SetVisible(page == 2);
    if (page >= 0 && page <= 2) Button1.SetCaption(captions[page]);
}

// Only the folder counts, even when Edit2 changed: a folder of blanks trims to nothing and
// disables the button, while an empty Start Menu name does not.
void TForm1::Edit1Change() {
    Button1.SetEnabled(!tarnwick::Trim(Edit1.Text()).empty());
}

void TForm1::Button1Click() {
    switch (InstallRun.WizardState) {
    case setup::wsWelcome: Install(); break;
    // Cancel goes through Close so that FormClose can ask for confirmation, just as it does for
    // the close box.
    case setup::wsInstalling: Close(); break;
    case setup::wsFinished:
        // The fonts step comes before Close; once it has succeeded, FormClose finds
        // FontsConfigured() true and does not repeat it.
        Button3.Click();
        Close();
        break;
    default: break;
    }
}

// Clears the warnings of an earlier attempt and folds their column away. Extraction starts only if
// Begin accepts both texts.
void TForm1::Install() {
    errMemo.Lines.Clear();
    SetWidth(kNarrowWidth);
    if (InstallRun.Begin(Edit1.Text(), Edit2.Text())) InstallRun.Extract();
}

void TForm1::Button2Click() {
    Form2->SelectFolder(tarnwick::Trim(Edit1.Text()));
    // The field takes SelectedPath whatever happened in the picker, so SelectedPath has to hold a
    // usable folder after a cancel too.
    Edit1.SetText(Form2->SelectedPath);
}

// The fonts configuration step; failures reach the error box and the window stays open.
void TForm1::Button3Click() {
    InstallRun.ConfigureFonts();
}

void TForm1::FormClose(TCloseAction& action) {
    if (Button1.Caption() == "Close") {
        // However the finished page closes, fonts.conf gets the Fonts folder; the close box
        // still closes when the step fails, after its error box.
        if (!InstallRun.FontsConfigured()) {
            try {
                Button3Click();
            } catch (const std::exception& e) {
                Application->HandleException(e);
            }
        }
        return;
    }
    // Before the finished page, closing means cancelling; caNone keeps the window open when the
    // user declines.
    if (!InstallRun.ConfirmCancel()) action = caNone;
}

// The window stays wide after the first warning, until Install narrows it again.
void TForm1::AddWarning(const std::string& message) {
    errMemo.Lines.Add(message);
    SetWidth(kWideWidth);
}

void TForm1::AbUnZipper1ArchiveProgress(TObject*, uint8_t Progress, bool& Abort) {
    InstallRun.ArchiveProgress(Progress, Abort);
}

// The item's own percentage and abort flag are ignored: the bar and cancelling depend on the
// archive progress event.
void TForm1::AbUnZipper1ArchiveItemProgress(TObject*, TAbArchiveItem* Item, uint8_t, bool&) {
    InstallRun.ItemProgress(*Item);
}

void TForm1::AbUnZipper1ProcessItemFailure(TObject*, TAbArchiveItem* Item, TAbProcessType,
                                           TAbErrorClass ErrorClass, int32_t ErrorCode) {
    InstallRun.ItemFailed(*Item, ErrorClass, ErrorCode);
}
