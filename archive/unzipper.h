// The unzipper component: opens an archive file by its type, keeps the extraction settings
// and passes them on, and forwards the archive's events to its own.
#pragma once

#include "archive/base/hostservices.h"
#include "archive/extractworkers.h"
#include "archive/model/archivemodel.h"
#include "archive/zip/ziparchive.h"

#include "classlib/object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A progress display the component drives.
class TAbMeterLink {
public:
    virtual ~TAbMeterLink() = default;
    virtual void DoProgress(uint8_t progress) = 0;
    virtual void Reset() = 0;
};

// The component's change event (Sender); named apart from the window library's parameterless
// notify event so that forms can hold the component.
using TAbNotifyEvent = std::function<void(TObject* Sender)>;

class TAbBaseComponent : public TObject {
public:
    std::string Version() const { return "3.05"; }
    void SetVersion(const std::string&) {}
};

class TAbBaseBrowser : public TAbBaseComponent {
public:
    ~TAbBaseBrowser() override;

    void SetFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }
    void OpenArchive(const std::string& name) { SetFileName(name); }
    void CloseArchive();

    void SetBaseDirectory(const std::string& value);
    const std::string& BaseDirectory() const { return baseDirectory_; }
    void SetLogFile(const std::string& value);
    const std::string& LogFile() const { return logFile_; }
    void SetLogging(bool value);
    bool Logging() const { return logging_; }
    void SetTempDirectory(const std::string& value);
    void SetOnRequestImage(TAbRequestImageEvent handler);

    int Count() const { return Archive ? Archive->Count() : 0; }
    TAbArchiveStatus Status() const { return Archive ? Archive->Status : asInvalid; }
    bool Spanned() const { return Archive && Archive->Spanned; }
    int FindItem(const TAbArchiveItem* item) const {
        return Archive ? Archive->FindItem(item) : -1;
    }
    int FindFile(const std::string& name) const { return Archive ? Archive->FindFile(name) : -1; }
    TAbArchiveType ArchiveType() const { return archiveType_; }

    // Raises OnChange once the form has set the stored properties.
    virtual void Loaded() { DoChange(); }

    std::unique_ptr<TAbArchive> Archive;
    int32_t SpanningThreshold = 0;
    TAbMeterLink* ItemProgressMeter = nullptr;
    TAbMeterLink* ArchiveProgressMeter = nullptr;
    std::string TempDirectory;
    bool ForceType = false;
    TAbArchiveType ForcedType = atUnknown;

    TAbArchiveProgressEvent OnArchiveProgress;
    TAbArchiveItemProgressEvent OnArchiveItemProgress;
    TAbNotifyEvent OnChange;
    TAbArchiveItemConfirmEvent OnConfirmProcessItem;
    TAbArchiveEvent OnLoad;
    TAbArchiveItemFailureEvent OnProcessItemFailure;
    TAbRequestImageEvent OnRequestImage;

protected:
    virtual void ResetMeters();
    virtual void DoArchiveItemProgress(TObject* sender, TAbArchiveItem* item, uint8_t progress,
                                       bool& abort);
    virtual void DoArchiveProgress(TObject* sender, uint8_t progress, bool& abort);
    virtual void DoChange();
    virtual void DoConfirmProcessItem(TObject* sender, TAbArchiveItem* item,
                                      TAbProcessType processType, bool& confirm);
    virtual void DoLoad(TObject* sender);
    virtual void DoProcessItemFailure(TObject* sender, TAbArchiveItem* item,
                                      TAbProcessType processType, TAbErrorClass errorClass,
                                      int32_t errorCode);
    virtual void InitArchive();
    // Frees the open archive, before another is opened or when it is closed.
    virtual void ReleaseArchive() { Archive.reset(); }
    TAbArchive& OpenOrRaise() const;

    std::string baseDirectory_;
    std::string fileName_;
    std::string logFile_;
    bool logging_ = false;
    TAbArchiveType archiveType_ = atUnknown;
};

class TAbCustomZipBrowser : public TAbBaseBrowser {
public:
    TAbZipItem* Items(int index) const;
    TAbZipItem* GetItem(int index) const { return Items(index); }
    std::string ZipfileComment() const;
    void SetZipfileComment(const std::string&) {}
    void SetPassword(const std::string& value);
    // The code page of entry names and comments without a Unicode record that are not
    // UTF-8: 437 (the format's own), 850, 866, 1252 or 65001; set before opening.
    int NameCodePage = 437;
    const std::string& Password() const { return password_; }

    TAbRequestDiskEvent OnRequestLastDisk;
    TAbRequestNthDiskEvent OnRequestNthDisk;
    TAbRequestDiskEvent OnRequestBlankDisk;
    // Asks the user for a disk or volume of a spanned set where no request event answers;
    // the owner sets it (a message box, the terminal). Unset, such a request is cancelled.
    TAbVolumePrompt VolumePrompt;

protected:
    TAbZipArchive* ZipArchive() const { return dynamic_cast<TAbZipArchive*>(Archive.get()); }
    std::string password_;
};

class TAbCustomUnZipper : public TAbCustomZipBrowser {
public:
    void ExtractFiles(const std::string& mask) { ExtractFilesEx(mask, std::string()); }
    void ExtractFilesEx(const std::string& extract, const std::string& exclude);
    void ExtractAt(int index, const std::string& newName) {
        OpenOrRaise().ExtractAt(index, newName);
    }
    void ExtractTaggedItems();
    void ExtractToStream(const std::string& name, TStream* stream) {
        OpenOrRaise().ExtractToStream(name, stream);
    }
    void TestTaggedItems();
    void TestAt(int index) { OpenOrRaise().TestAt(index); }
    void TagItems(const std::string& mask) { OpenOrRaise().TagItems(mask); }
    void UnTagItems(const std::string& mask) { OpenOrRaise().UnTagItems(mask); }
    void ClearTags() { OpenOrRaise().ClearTags(); }

    void SetExtractOptions(TAbExtractOptions options);
    TAbExtractOptions ExtractOptions() const { return extractOptions_; }
    void SetPasswordRetries(uint8_t retries);
    uint8_t PasswordRetries() const { return passwordRetries_; }

    // Worker threads that decode entries into their files (or, in a test run, check them)
    // ahead of the one being placed, while events, questions, the log, the placing and the
    // failures stay on the caller's thread in the archive's order. 1, the default, decodes
    // each entry in its turn on the caller's thread. Spanned sets and encrypted entries are
    // always decoded in their turn.
    void SetThreadCount(int count);
    int ThreadCount() const { return threadCount_; }
    // The work that pays for one worker, as bytes to decode (an entry's size, plus what making
    // its file costs, about as much as 16 KB): a run of less is done on the caller's thread
    // alone, since starting a thread costs more than it saves. 0: ThreadCount workers whatever
    // the work.
    int64_t WorkPerThread = TAbExtractWorkers::DefaultWorkPerThread;
    // For a caller that extracts entries one by one with ExtractAt: the indices it is about
    // to extract, in its order, for the workers to decode ahead. The extraction functions
    // above plan their own. Ends with EndExtractAhead, the next plan, or the archive.
    void BeginExtractAhead(const std::vector<int>& indices);
    // The same for a caller that tests entries one by one with TestAt (or the archive's own
    // TestAt); TestTaggedItems plans its own. Ends as an extraction plan ends.
    void BeginTestAhead(const std::vector<int>& indices);
    void EndExtractAhead();

    TAbConfirmOverwriteEvent OnConfirmOverwrite;
    TAbNeedPasswordEvent OnNeedPassword;

protected:
    virtual void DoConfirmOverwrite(std::string& name, bool& confirm);
    virtual void DoNeedPassword(TObject* sender, std::string& newPassword);
    void InitArchive() override;
    void ReleaseArchive() override;

    TAbExtractOptions extractOptions_{eoCreateDirs};
    uint8_t passwordRetries_ = 3;

private:
    template <typename Select> std::vector<int> Selected(Select select) const;
    void BeginAhead(const std::vector<int>& indices, TAbExtractWorkers::TMode mode);

    int threadCount_ = 1;
    std::unique_ptr<TAbExtractWorkers> workers_;
};

class TAbUnZipper : public TAbCustomUnZipper {};

// The processors this process may run on, the default for ThreadCount: one confined to two of
// them (taskset, a container) gets two workers, not one per processor of the machine.
int AbProcessorCount();

// The text of an entry's extraction failure as the item-failure event reports it (error class
// and code); empty for a class that carries no text of its own, such as damaged data.
std::string AbItemFailureText(TAbErrorClass errorClass, int32_t code);
