#include "installer/installrun.h"

#include "classlib/exceptions.h"
#include "classlib/fileservices.h"
#include "classlib/win32/application.h"
#include "classlib/win32/dialogs.h"
#include "classlib/win32/shell.h"
#include "common/installlog.h"
#include "common/texts.h"
#include "common/win32/folderidentity.h"
#include "common/win32/runningprograms.h"
#include "installer/appsentry.h"
#include "installer/diskspace.h"
#include "installer/finishing.h"
#include "installer/folderowner.h"
#include "installer/folderrights.h"
#include "installer/folderrules.h"
#include "installer/payloadcheck.h"
#include "installer/payloadsource.h"
#include "installer/questions.h"
#include "installer/shortcuts.h"
#include "installer/startmenuname.h"
#include "installer/versions.h"
#include "installer/versionsources.h"

#include <optional>
#include <utility>

namespace setup {

std::string InstallFolderOf(const std::string& folderField) {
    const std::string typed = tarnwick::Trim(folderField);
    const std::string normal = tarnwick::NormalFolder(typed);
    return normal.empty() ? tarnwick::WithoutTrailingBackslash(typed) : normal;
}

TInstallRun::TInstallRun(TAbUnZipper& payload, TInstallView view, WarningSink warn)
    : FreeSpace(FreeBytesFor), payload_(payload), view_(std::move(view)),
      warn_([this, sink = std::move(warn)](const std::string& warning) {
          ++warnings_;
          if (sink) sink(warning);
      }) {
    // Every entry lands below the folder with its stored path.
    payload_.SetExtractOptions({eoCreateDirs, eoRestorePath});
    // Raised only when an archive was opened and read to its end; a failed open raises
    // before, and leaves an archive with what it read so far.
    payload_.OnChange = [this](TObject*) { payloadOpen_ = payload_.Archive != nullptr; };
    // A spanned payload's disk requests are asked like every other question: the wizard shows
    // the box, /S answers it.
    payload_.VolumePrompt = [](const std::string& text, const std::string& caption) {
        return Dialogs().ShowMessageBox(text, caption, MB_OKCANCEL | MB_TASKMODAL) == IDOK;
    };
    // Each entry's file and folders are noted before they are made, and a file it replaces is
    // moved aside first: a roll-back takes exactly these and puts back what was there.
    payload_.OnConfirmProcessItem = [this](TObject*, TAbArchiveItem* item, TAbProcessType, bool&) {
        if (extracting_) rollback_.NoteEntry(item->GetFileName());
    };
    payload_.OnConfirmOverwrite = [this](std::string& name, bool& confirm) {
        if (!extracting_ || rollback_.MoveAside(name)) return;
        confirm = false;
        warn_("Could not replace " + name);
    };
}

void TInstallRun::Show(int page) const {
    if (view_.ShowPage) view_.ShowPage(page);
}

bool TInstallRun::OpenPayload(const std::string& programFolder) {
    return OpenPayload(programFolder, Application->ExeName());
}

bool TInstallRun::OpenPayload(const std::string& programFolder, const std::string& moduleFile) {
    WizardState = wsWelcome;
    FinishPending = false;
    payloadOpen_ = false;
    const std::string payload = programFolder + "Tarnwick.zip";
    // The payload beside the program wins; without one, the one appended to the program.
    if (!FileServices::FileExists(payload)) {
        if (std::optional<TAppendedPayload> appended = FindAppendedPayload(moduleFile)) {
            PayloadVersion = appended->Version;
            payload_.SetFileName(moduleFile);
            return true;
        }
    }
    PayloadVersion = ReadPayloadVersion(programFolder, warn_);
    if (!FileServices::FileExists(payload)) {
        ShowMessage("Installer could not locate the Tarnwick zip file");
        return false;
    }
    payload_.SetFileName(payload);
    return true;
}

std::string TInstallRun::ProposedFolder() const {
    return SpecialFolderPath(CSIDL_PROGRAM_FILES) + "\\Tarnwick" + PayloadVersion;
}

std::string TInstallRun::ProposedStartMenuName() const {
    return "Tarnwick-win v" + PayloadVersion;
}

bool TInstallRun::Begin(const std::string& folderField, const std::string& startMenuField) {
    StopCode = seRefused; // the rules come first
    warnings_ = 0;
    // The check's decoding starts now, on the reader's workers, while the rules look at the
    // folders; its results are taken, and the payload judged, only after them.
    std::optional<TCheckAhead> checkAhead;
    if (payloadOpen_) checkAhead.emplace(payload_, PayloadCheckThreads());
    // One spelling from here on: checked, created, recorded, and compared by Uninstall. A
    // folder that depends on the current folder or drive has none.
    const std::string typed = tarnwick::Trim(folderField);
    folder_ = tarnwick::NormalFolder(typed);
    if (folder_.empty()) {
        MessageDlg(NotFullPathMessage(typed), mtInformation, mbOK);
        return false;
    }
    const std::string refused = RefusedFolderReason(folder_);
    if (!refused.empty()) {
        MessageDlg(RefusedFolderMessage(folder_, refused), mtInformation, mbOK);
        return false;
    }
    const std::string startMenuName = tarnwick::Trim(startMenuField);
    // Uninstalling removes the folder whole: it must hold nothing but an earlier installation.
    uint32_t listError = 0;
    const TFolderOwner owner = FolderOwner(folder_, &listError);
    if (owner == TFolderOwner::foUnreadable) {
        MessageDlg(UnreadableFolderMessage(folder_, listError), mtInformation, mbOK);
        return false;
    }
    if (owner == TFolderOwner::foForeign) {
        MessageDlg(ForeignFolderMessage(folder_), mtInformation, mbOK);
        return false;
    }
    if (!StartMenuNameUsable(startMenuName)) {
        MessageDlg(BadStartMenuNameMessage(startMenuName), mtInformation, mbOK);
        if (view_.FocusStartMenuName) view_.FocusStartMenuName();
        return false;
    }
    rollback_ = TInstallRollback();
    if (owner != TFolderOwner::foMissing) {
        if (InstalledVersionNewer(ReadInstalledVersion(folder_, warn_), PayloadVersion)) {
            MessageDlg("Selected Directory has a newer version of Tarnwik installed,Please "
                       "specify a different path",
                       mtInformation, mbOK);
            return false;
        }
        if (!tarnwick::ProgramsClosed(folder_)) { // their files would be replaced
            StopCode = seInUse;
            return false;
        }
    } else if (MessageDlg(kCreateFolderQuestion, mtInformation, mbYesNo) != mrYes) {
        StopCode = seCancelled;
        return false;
    }
    // Nothing is made before the payload and the volume are known to hold.
    const bool sound = PayloadSound(checkAhead.has_value());
    checkAhead.reset();
    if (!sound || !RoomEnough()) return false;
    StopCode = seRolledBack; // from here a stop is a failure, and what was made goes again
    if (owner == TFolderOwner::foMissing) {
        if (FileServices::CreateFolder(folder_) != 0) {
            warn_("Could not create Installation directory");
            return false;
        }
        rollback_.NoteFolderCreated(folder_);
        if (!BelowProgramFiles(folder_))
            if (const uint32_t code = GiveProgramFilesRights(folder_))
                warn_("Could not set the rights of " + folder_ + ": " + SysErrorMessage(code));
    }
    startMenuPath_ = SpecialFolderPath(CSIDL_COMMON_PROGRAMS) + "\\" + startMenuName;
    if (!MakeStartMenuFolder(startMenuPath_) ||
        !MakeStartMenuFolder(startMenuPath_ + "\\Manuals")) {
        rollback_.RemoveCreatedFolders(); // a refused run leaves no empty folder of its own
        return false;
    }
    WizardState = wsInstalling;
    Show(1);
    if (const int restored = rollback_.Begin(folder_, tarnwick::InstallLogName))
        warn_("An interrupted installation was found: " + std::to_string(restored) +
              " files it had replaced were put back first.");
    return true;
}

int TInstallRun::PayloadCheckThreads() const {
    return CheckThreads(PackedBytes(payload_), unsigned(AbProcessorCount()));
}

// Every entry tested, on the progress page, before the first folder is made.
bool TInstallRun::PayloadSound(bool testedAhead) {
    Show(1);
    const auto checking = [this](const std::string& entry, uint8_t percent) {
        if (view_.ShowStatus) view_.ShowStatus("Checking:" + entry);
        if (view_.ShowProgress) view_.ShowProgress(percent);
    };
    const std::string fault = payloadOpen_ ? PayloadFault(payload_, PayloadVersion, checking,
                                                          testedAhead ? 1 : PayloadCheckThreads())
                                           : "the installation files could not be read";
    Show(0);
    if (fault.empty()) return true;
    StopCode = sePayloadBad;
    MessageDlg(std::string(kDamagedPayloadMessage) + "\n\nDetails: " + fault + ".", mtError, mbOK);
    return false;
}

bool TInstallRun::RoomEnough() {
    const std::string refusal =
        DiskFullMessage(folder_, BytesNeeded(payload_), FreeSpace ? FreeSpace(folder_) : -1);
    if (refusal.empty()) return true;
    StopCode = seDiskFull;
    MessageDlg(refusal, mtInformation, mbOK);
    if (view_.FocusFolder) view_.FocusFolder();
    return false;
}

bool TInstallRun::MakeStartMenuFolder(const std::string& path) {
    switch (CreateStartMenuFolder(path, warn_)) {
    case TStartMenuFolder::smCreated: rollback_.NoteFolderCreated(path); return true;
    case TStartMenuFolder::smReused: return true;
    case TStartMenuFolder::smRefused:
        StopCode = seRefused;
        if (view_.FocusStartMenuName) view_.FocusStartMenuName();
        return false;
    case TStartMenuFolder::smFailed: break;
    }
    return false;
}

void TInstallRun::Extract() {
    StopCode = seRolledBack; // unless the user cancels on the way
    extracting_ = true;
    try {
        payload_.SetBaseDirectory(folder_);
        payload_.SetLogFile(folder_ + "\\" + tarnwick::InstallLogName);
        payload_.SetLogging(true);
        FinishPending = true;
        // Workers decode ahead into temporary files beside their destinations; the events,
        // the log, the placing and so the roll-back notes stay on this thread in order. The
        // reader starts none for a payload too small to pay for one.
        payload_.SetThreadCount(AbProcessorCount());
        payload_.ExtractFiles("*.*");
    } catch (...) {
        warn_("Could not finalize unzipping the files");
    }
    extracting_ = false;
    if (WizardState != wsFinished) RollBack();
}

// A run that did not reach the finished page takes away what it made, so that no half
// installation without Install.ini (which the uninstaller would refuse) is left.
void TInstallRun::RollBack() {
    payload_.SetLogging(false); // lets go of InstallLog.Txt
    warn_(rollback_.RollBack());
}

void TInstallRun::FinishInstallation() {
    rollback_.FinishingStarts(tarnwick::RecordFileName);
    RunFinishingSequence({folder_, startMenuPath_, payload_.LogFile(), PayloadVersion,
                          PayloadKilobytes(payload_), OpenReadme},
                         warn_);
    FinishPending = false;
    rollback_.Commit(); // only now may the replaced files go
}

void TInstallRun::ConfigureFonts() {
    ConfigureFontsFile(folder_);
    fontsConfigured_ = true;
}

bool TInstallRun::ConfirmCancel() {
    if (MessageDlg(kCancelQuestion, mtInformation, mbYesNo) != mrYes) return false;
    // The extraction still uses the archive: the next progress report stops it.
    if (extracting_) {
        WizardState = wsCancelRequested;
        StopCode = seCancelled;
    } else {
        payload_.CloseArchive();
    }
    return true;
}

int TInstallRun::ExitCode() const {
    if (WizardState != wsFinished) return StopCode;
    return warnings_ == 0 ? seInstalled : seInstalledWithWarnings;
}

void TInstallRun::ArchiveProgress(uint8_t progress, bool& abort) {
    const bool cancelled = WizardState == wsCancelRequested;
    if (cancelled) {
        abort = true;
        WizardState = wsWelcome;
        Show(0);
    }
    // One report per entry: the bar is moved, a message each time, only when it would change.
    if (view_.ShowProgress && progress != shownProgress_) {
        view_.ShowProgress(progress);
        shownProgress_ = progress;
    }
    // A cancel confirmed in the last report cancels: no finishing over a rolled-back run.
    if (!cancelled && progress == 100 && FinishPending) {
        FinishInstallation();
        WizardState = wsFinished;
        Show(2);
    }
}

// Reported at every percent of an entry's data: the caption is set, a message each time, once
// per entry.
void TInstallRun::ItemProgress(const TAbArchiveItem& item) {
    if (!view_.ShowStatus) return;
    std::string caption = "Extracting:" + item.DiskFileName;
    if (caption == shownStatus_) return;
    view_.ShowStatus(caption);
    shownStatus_ = std::move(caption);
}

// Each entry that could not be extracted is named in the warnings, so a damaged payload never
// ends on an unqualified success.
void TInstallRun::ItemFailed(const TAbArchiveItem& item, TAbErrorClass errorClass,
                             int32_t errorCode) {
    rollback_.EntryFailed(item.GetFileName());
    std::string text = AbItemFailureText(errorClass, errorCode);
    // Damaged data, a wrong password, a legacy decoder's failure: the archive's own text.
    if (text.empty() && payload_.Archive) text = payload_.Archive->LastFailureMessage;
    warn_("Could not extract " + item.GetFileName() + ": " +
          (text.empty() ? "Unexpected error" : text));
}

} // namespace setup
