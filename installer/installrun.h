// One installation from the Install click to the Close button: the checks and folders before
// extraction, the extraction with its progress, the finishing sequence, the fonts step and the
// roll back of a run that does not finish. The wizard and /S drive it alike; it shows itself
// only through the view, the dialogs and the warning sink.
#pragma once

#include "archive/unzipper.h"
#include "installer/exitcodes.h"
#include "installer/rollback.h"
#include "installer/warningsink.h"

#include <cstdint>
#include <functional>
#include <string>

namespace setup {

enum : uint32_t { wsWelcome = 0, wsInstalling = 1, wsFinished = 2, wsCancelRequested = 4 };

// What a window shows of the run; a run without a window leaves every part empty.
struct TInstallView {
    std::function<void(int page)> ShowPage; // 0 welcome, 1 progress, 2 finished
    std::function<void(uint8_t percent)> ShowProgress;
    std::function<void(const std::string& caption)> ShowStatus; // "Extracting:" and the entry
    // After a refusal that the Start Menu name can fix.
    std::function<void()> FocusStartMenuName;
    // After a refusal that another folder can fix (not enough space there).
    std::function<void()> FocusFolder;
};

// The installation folder the folder field names: its normal form (common/win32/
// folderidentity.h), or the trimmed text without a trailing '\' when it is not a full path.
std::string InstallFolderOf(const std::string& folderField);

class TInstallRun {
public:
    // The payload is the owner's unzipper; its events must reach ArchiveProgress,
    // ItemProgress and ItemFailed.
    TInstallRun(TAbUnZipper& payload, TInstallView view, WarningSink warn);

    uint32_t WizardState = wsWelcome;
    std::string PayloadVersion;
    // Set just before extraction, cleared by the finishing sequence: it runs once.
    bool FinishPending = false;
    // Off for a run without a window: nobody is there to read the readme.
    bool OpenReadme = true;
    // Why the last Install click did not reach the finished page: a refusal, a bad payload,
    // too little space, the user's No or Cancel, or a failure that was rolled back. Until the
    // first click, a close is the user's cancel.
    SetupExitCode StopCode = seCancelled;
    // The free space on a folder's volume (-1: unknown); tests give their own.
    std::function<int64_t(const std::string& folder)> FreeSpace;

    // Reads the payload's version and opens Tarnwick.zip in programFolder (with its trailing
    // '\'). False, after the message, when there is no payload; an unreadable one raises.
    // Without Tarnwick.zip there, the payload appended to moduleFile (the running program by
    // default) is opened, with the version its trailer records.
    bool OpenPayload(const std::string& programFolder);
    bool OpenPayload(const std::string& programFolder, const std::string& moduleFile);
    // The names proposed from the payload's version.
    std::string ProposedFolder() const;
    std::string ProposedStartMenuName() const;

    // The Install click up to extraction, with the fields as typed: refuses what cannot be
    // installed, makes the missing folders and shows the progress page. False when it stopped.
    bool Begin(const std::string& folderField, const std::string& startMenuField);
    // Extracts the payload into the folder; at 100 % the finishing sequence runs. A run that
    // does not reach the finished page is rolled back.
    void Extract();
    void FinishInstallation();
    // Points the product's fonts.conf at the system's Fonts folder; failures raise.
    void ConfigureFonts();
    bool FontsConfigured() const { return fontsConfigured_; }
    // The close path's question outside the finished page: false when the user keeps on.
    bool ConfirmCancel();
    // The warnings since the last Install click.
    int Warnings() const { return warnings_; }
    // The process's exit code for the run as it stands: installed (with or without
    // warnings) on the finished page, else why it stopped.
    int ExitCode() const;

    // The unzipper's overall-progress, entry-progress and item-failure events.
    void ArchiveProgress(uint8_t progress, bool& abort);
    void ItemProgress(const TAbArchiveItem& item);
    void ItemFailed(const TAbArchiveItem& item, TAbErrorClass errorClass, int32_t errorCode);

private:
    bool MakeStartMenuFolder(const std::string& path);
    int PayloadCheckThreads() const;
    // testedAhead: the entries are being tested ahead already.
    bool PayloadSound(bool testedAhead);
    bool RoomEnough();
    void RollBack();
    void Show(int page) const;

    TAbUnZipper& payload_;
    TInstallView view_;
    WarningSink warn_;
    std::string folder_;        // as Begin took it
    std::string startMenuPath_; // from the name trimmed once: the one spelling used everywhere
    bool extracting_ = false;   // the extraction call is on the stack
    bool fontsConfigured_ = false;
    int shownProgress_ = -1; // what the view shows, so that unchanged values cost nothing
    std::string shownStatus_;
    bool payloadOpen_ = false; // opened and read to its end
    int warnings_ = 0;
    TInstallRollback rollback_;
};

} // namespace setup
