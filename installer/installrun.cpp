// The install run: extraction of the payload into the installation folder, and the two
// progress handlers the unzipper calls while it extracts.
#include "common/installlog.h"
#include "installer/wizard.h"

void TForm1::RunInstall(const std::string& folder) {
    extracting_ = true;
    try {
        AbUnZipper1.SetBaseDirectory(folder);
        AbUnZipper1.SetLogFile(folder + "\\" + tarnwick::InstallLogName);
        AbUnZipper1.SetLogging(true);
        FinishPending = true;
        AbUnZipper1.ExtractFiles("*.*");
    } catch (...) {
        AddWarning("Could not finalize unzipping the files");
    }
    extracting_ = false;
    if (WizardState != wsFinished) RollBack();
}

// A run that did not reach the finished page takes away what it made, so that no half
// installation without Install.ini (which the uninstaller would refuse) is left.
void TForm1::RollBack() {
    AbUnZipper1.SetLogging(false); // lets go of InstallLog.Txt
    AddWarning(rollback_.RollBack());
}

void TForm1::AbUnZipper1ArchiveProgress(TObject*, uint8_t Progress, bool& Abort) {
    const bool cancelled = WizardState == wsCancelRequested;
    if (cancelled) {
        Abort = true;
        WizardState = wsWelcome;
        ShowPage(0);
    }
    P.SetPosition(Progress);
    // A cancel confirmed in the last report cancels: no finishing over a rolled-back run.
    if (!cancelled && P.Position() == 100 && FinishPending) {
        FinishInstallation();
        WizardState = wsFinished;
        ShowPage(2);
    }
}

void TForm1::AbUnZipper1ArchiveItemProgress(TObject*, TAbArchiveItem* Item, uint8_t, bool&) {
    Label2.SetCaption("Extracting:" + Item->DiskFileName);
}

// Each entry that could not be extracted is named in the warnings column, so a damaged
// payload never ends on an unqualified success page.
void TForm1::AbUnZipper1ProcessItemFailure(TObject*, TAbArchiveItem* Item, TAbProcessType,
                                           TAbErrorClass ErrorClass, int32_t ErrorCode) {
    std::string text = AbItemFailureText(ErrorClass, ErrorCode);
    // Damaged data, a wrong password, a legacy decoder's failure: the archive's own text.
    if (text.empty() && AbUnZipper1.Archive) text = AbUnZipper1.Archive->LastFailureMessage;
    AddWarning("Could not extract " + Item->GetFileName() + ": " +
               (text.empty() ? "Unexpected error" : text));
}
