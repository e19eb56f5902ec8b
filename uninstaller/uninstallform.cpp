/*
 * Builds the confirmation window and its hidden working lists, decides whether this folder may be
 * uninstalled at all, and hands the work to a timer once the user agrees. The constructor only
 * lays out controls and hooks up events; FormCreate then checks the install record and loads the
 * log into Memo1. YES turns those log lines into the queue in Memo2 and enables Timer1, which
 * drives the removal from there. ExitCode is set ahead of each step that can end the run, so it
 * holds a fitting result whenever the window closes.
 */
#include "uninstaller/uninstallform.h"

#include "classlib/fileservices.h"
#include "classlib/widetext.h"
#include "classlib/win32/application.h"
#include "classlib/win32/dialogs.h"
#include "classlib/win32/shell.h"
#include "common/installlog.h"
#include "common/win32/folderidentity.h"
#include "common/win32/installini.h"
#include "common/win32/installlogtext.h"
#include "common/win32/runningprograms.h"
#include "uninstaller/controlids.h"
#include "uninstaller/removalguards.h"
#include "uninstaller/selfremoval.h"
#include "uninstaller/uninstalltexts.h"

#include <utility>

TForm1* Form1 = nullptr;

namespace {

// The height is negated because Windows fonts read a negative height as character height without
// internal leading: Arial(21, fsBold) asks for -21.
TFont Arial(int height, TFontStyles style) {
    return TFont{"Arial", -height, style, clWindowText};
}

} // namespace

TForm1::TForm1() : TForm("TForm1") {
    // A control added to the form needs its own entry here, or the loop below gives it no id.
    const std::pair<TWinControl*, int> ids[] = {
        {&Panel2, UninstallId::Panel2},   {&Label1, UninstallId::Label1},
        {&Label2, UninstallId::Label2},   {&Label3, UninstallId::Label3},
        {&Button1, UninstallId::Button1}, {&Button2, UninstallId::Button2},
        {&Panel1, UninstallId::Panel1},   {&Label5, UninstallId::Label5},
        {&Label4, UninstallId::Label4},   {&ProgressBar1, UninstallId::ProgressBar1},
        {&Memo1, UninstallId::Memo1},     {&Memo2, UninstallId::Memo2},
        {&Memo3, UninstallId::Memo3},     {&L, UninstallId::L},
        {&Memo4, UninstallId::Memo4},
    };
    for (const auto& [control, id] : ids) control->SetControlId(id);

    SetCaption("Uninstall");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetFont(TFont{"MS Sans Serif", -11, 0, clWindowText});
    // This size decides what is visible. Panel2 ends at x = 112 + 329 = 441 and fits, while Panel1
    // at y = 160 and the lists from x = 460 fall outside 443 by 141.
    SetClientSize(443, 141);

    Shape1.SetBounds(1, 2, 107, 137);
    Shape1.SetPen(TPen{clBlack, 1});
    Shape1.SetBrush(TBrush{clWhite, bsClear});
    Image1.SetBounds(2, 3, 105, 135);
    Image1.SetStretch(true);
    try {
        Image1.LoadFromResourceName("PRODUCT");
    } catch (const std::exception&) {
        // A build without the picture still uninstalls.
    }

    Panel2.SetBounds(112, 1, 329, 137);
    Panel2.SetBevelOuter(bvNone);
    Panel2.SetColor(clWhite);
    Label1.SetFont(Arial(21, fsBold));
    Label1.SetBounds(16, 8, 200, 24);
    Label1.SetCaption("Tarnwick Uninstall");
    Label2.SetAutoSize(false);
    Label2.SetWordWrap(true);
    Label2.SetAlignment(taCenter);
    Label2.SetFont(Arial(13, 0));
    Label2.SetBounds(44, 40, 241, 33);
    Label2.SetCaption("All Tarnwick files including data files in Tarnwik folders will be deleted");
    Label3.SetFont(Arial(16, fsBold));
    Label3.SetBounds(112, 76, 100, 19);
    Label3.SetCaption("Are you sure?");
    Button1.SetBounds(87, 104, 75, 25);
    Button1.SetCaption("YES");
    Button1.SetFontStyle(fsBold);
    Button1.OnClick = [this] { Button1Click(); };
    Button2.SetBounds(167, 104, 75, 25);
    Button2.SetCaption("NO");
    Button2.SetFontStyle(fsBold);
    // Enter answers NO, both as the default button and through the initial focus set below;
    // Button1Click has to undo both.
    Button2.SetDefault(true);
    Button2.OnClick = [this] { Button2Click(); };
    SetActiveControl(&Button2);

    // The progress page waits below the client area until YES moves it up.
    Panel1.SetBounds(112, 160, 329, 145);
    Panel1.SetBevelOuter(bvNone);
    Panel1.SetColor(clWhite);
    Label5.SetFont(Arial(21, fsBold));
    Label5.SetBounds(16, 8, 200, 24);
    Label5.SetCaption("Tarnwick Uninstall");
    Label4.SetAutoSize(false);
    Label4.SetBounds(16, 48, 297, 13);
    Label4.SetCaption("");
    ProgressBar1.SetBounds(16, 72, 297, 35);
    ProgressBar1.SetSmooth(true);
    // A provisional range: Button1Click replaces the maximum with the number of queue entries.
    ProgressBar1.SetRange(0, 100);

    // The working lists, out of sight to the right of and below the pages.
    for (TMemo* memo : {&Memo1, &Memo2, &Memo3, &Memo4}) memo->SetWordWrap(false);
    Memo1.SetBounds(460, 8, 185, 89);
    Memo2.SetBounds(460, 104, 185, 89);
    Memo3.SetBounds(660, 8, 185, 89);
    L.SetBounds(660, 104, 185, 89);
    // Sorting puts a folder ahead of its subfolders, as "A" before "A\B", so children come first
    // only when the list is read from the end.
    L.SetSorted(true);
    Memo4.SetBounds(460, 200, 185, 89);
    for (std::size_t i = 0; i < uninstall::ScriptTemplateLines; ++i)
        Memo4.Lines.Add(uninstall::ScriptTemplate[i]);

    // Stays off until Button1Click has filled the queue in Memo2.
    Timer1.SetEnabled(false);
    Timer1.SetInterval(1);
    Timer1.SetOnTimer([this] { Timer1Timer(); });

    // The script name is left unnamed because this launcher passes on the folder alone; a
    // replacement still receives both.
    StartScript = [](const std::string&, const std::string& folder) {
        return uninstall::StartRemovalScript(ToWideText(folder));
    };
    OnCreate = [this] { FormCreate(); };
}

std::string TForm1::EntryOfLogLine(const std::string& line) {
    return tarnwick::LogEntryName(line);
}

// Callers return straight after this, so no later step of FormCreate runs on a refused record.
void TForm1::Refuse(const char* message) {
    ExitCode = uninstall::ueRefused;
    ShowMessage(message);
    Application->Terminate();
}

void TForm1::FormCreate() {
    const std::string ownFolder = Application->ProgramFolder();
    // The two parts are joined as they stand, so the separator must already be in one of them.
    const std::string recordFile = ownFolder + tarnwick::RecordFileName;
    if (!FileServices::FileExists(recordFile)) return Refuse(uninstall::MsgNoRecord);

    const tarnwick::InstallRecord record = tarnwick::ReadInstallIni(recordFile);
    RecordedFolder = record.InstallationFolder;
    StartMenuFolder = record.StartMenuFolder;
    InstalledVersion = record.Version;
    // Every path of the run is formed from the folder we stand in, and only when the record
    // names it: a copy of the installation elsewhere never removes the original.
    if (uninstall::CheckInstallationFolder(RecordedFolder, ownFolder) !=
        uninstall::TRecordProblem::rpNone)
        return Refuse(uninstall::MsgRecordNotThisFolder);
    // Set only after the check has passed, and from the program's own location instead of the
    // record's text; after an earlier refusal it is still empty.
    InstallationFolder = tarnwick::NormalFolder(ownFolder);

    // The log's path comes from the record, so it is used only once the record is accepted.
    if (!FileServices::FileExists(record.InstallLogFile)) return Refuse(uninstall::MsgNoLog);
    Memo1.Lines.SetText(tarnwick::ReadInstallLog(record.InstallLogFile));
}

void TForm1::Button1Click() {
    // A program running from the folder would keep its files: remove all or nothing.
    if (!tarnwick::ProgramsClosed(InstallationFolder)) {
        // Reached before the queue or the pages are touched, so the user can close the programs
        // and start again.
        ExitCode = uninstall::ueInUse;
        Close();
        return;
    }
    // Ended before the script starts (or if it cannot), the run leaves the folder behind.
    ExitCode = uninstall::ueFolderLeft;
    // From here on no key may press the hidden NO: no default button, no focus on the page.
    Button2.SetDefault(false);
    SetActiveControl(nullptr);
    ::SetFocus(Handle());
    Button1.SetEnabled(false);
    Button2.SetEnabled(false);
    Panel2.Hide();
    Panel1.Show();
    // Takes over the place Panel2 had at (112, 1), keeping its own size.
    Panel1.SetBounds(112, 1, Panel1.Width(), Panel1.Height());

    TStringList entries;
    for (int i = 0, n = Memo1.Lines.Count(); i < n; ++i)
        entries.Add(EntryOfLogLine(Memo1.Lines[i]));
    // One entry for each log line, in log order; Memo1 keeps the original lines.
    Memo2.Lines.Assign(entries);

    // The maximum goes first, since a position above the old limit of 100 would be cut to it. With
    // 250 entries the bar starts full at 250 of 250.
    ProgressBar1.SetMax(entries.Count());
    ProgressBar1.SetPosition(entries.Count());
    // Comes last, so the first tick finds the queue and the bar ready.
    Timer1.SetEnabled(true);
}

void TForm1::Button2Click() {
    ExitCode = uninstall::ueCancelled;
    Close();
}
