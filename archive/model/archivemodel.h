// The format-independent archive: its items, the item list with hashed lookup, extraction
// by mask with its events and progress, and the output path of an entry.
#pragma once

#include "archive/base/spanstream.h"
#include "archive/base/types.h"
#include "archive/base/utils.h"

#include "classlib/object.h"
#include "classlib/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

enum TAbArchiveStatus : uint8_t { asInvalid, asIdle, asBusy };

// The output folders an extraction has found or made, so that each is looked at once.
using TAbKnownFolders = std::unordered_set<std::string>;
enum TAbExtractOption : uint8_t { eoCreateDirs, eoRestorePath };

// A set of TAbExtractOption in one byte.
struct TAbExtractOptions {
    uint8_t Bits = 0;
    TAbExtractOptions() = default;
    TAbExtractOptions(std::initializer_list<TAbExtractOption> options) {
        for (auto o : options) Bits |= uint8_t(1u << o);
    }
    bool Has(TAbExtractOption o) const { return (Bits >> o) & 1; }
    bool operator==(const TAbExtractOptions& other) const { return Bits == other.Bits; }
};

class TAbArchiveItem;
class TAbArchive;

using TAbArchiveEvent = std::function<void(TObject* Sender)>;
using TAbArchiveConfirmEvent = std::function<void(TObject* Sender, bool& Confirm)>;
using TAbArchiveProgressEvent = std::function<void(TObject* Sender, uint8_t Progress, bool& Abort)>;
using TAbArchiveItemEvent = std::function<void(TObject* Sender, TAbArchiveItem* Item)>;
using TAbArchiveItemConfirmEvent = std::function<void(TObject* Sender, TAbArchiveItem* Item,
                                                      TAbProcessType ProcessType, bool& Confirm)>;
using TAbConfirmOverwriteEvent = std::function<void(std::string& Name, bool& Confirm)>;
using TAbArchiveItemFailureEvent =
    std::function<void(TObject* Sender, TAbArchiveItem* Item, TAbProcessType ProcessType,
                       TAbErrorClass ErrorClass, int32_t ErrorCode)>;
using TAbArchiveItemExtractEvent =
    std::function<void(TObject* Sender, TAbArchiveItem* Item, const std::string& NewName)>;
using TAbArchiveItemExtractToStreamEvent =
    std::function<void(TObject* Sender, TAbArchiveItem* Item, TStream* OutStream)>;
using TAbArchiveItemTestEvent = std::function<void(TObject* Sender, TAbArchiveItem* Item)>;
using TAbArchiveItemProgressEvent =
    std::function<void(TObject* Sender, TAbArchiveItem* Item, uint8_t Progress, bool& Abort)>;
using TAbProgressEvent = std::function<void(uint8_t Progress, bool& Abort)>;
using TAbRequestDiskEvent = std::function<void(TObject* Sender, bool& Abort)>;
using TAbRequestNthDiskEvent =
    std::function<void(TObject* Sender, uint8_t DiskNumber, bool& Abort)>;
using TAbNeedPasswordEvent = std::function<void(TObject* Sender, std::string& NewPassword)>;

class TAbArchiveItem {
public:
    TAbArchiveItem() = default;
    virtual ~TAbArchiveItem() = default;
    TAbArchiveItem(const TAbArchiveItem&) = delete;
    TAbArchiveItem& operator=(const TAbArchiveItem&) = delete;

    virtual int64_t GetCompressedSize() const { return compressedSize_; }
    virtual uint32_t GetCRC32() const { return crc32_; }
    virtual uint32_t GetExternalFileAttributes() const { return externalFileAttributes_; }
    virtual std::string GetFileName() const { return fileName_; }
    virtual bool GetIsEncrypted() const { return isEncrypted_; }
    virtual uint16_t GetLastModFileDate() const { return lastModFileDate_; }
    virtual uint16_t GetLastModFileTime() const { return lastModFileTime_; }
    virtual int64_t GetUncompressedSize() const { return uncompressedSize_; }
    virtual void SetCompressedSize(int64_t v) { compressedSize_ = v; }
    virtual void SetCRC32(uint32_t v) { crc32_ = v; }
    virtual void SetExternalFileAttributes(uint32_t v) { externalFileAttributes_ = v; }
    virtual void SetFileName(const std::string& v) { fileName_ = v; }
    virtual void SetIsEncrypted(bool v) { isEncrypted_ = v; }
    virtual void SetLastModFileDate(uint16_t v) { lastModFileDate_ = v; }
    virtual void SetLastModFileTime(uint16_t v) { lastModFileTime_ = v; }
    virtual void SetUncompressedSize(int64_t v) { uncompressedSize_ = v; }

    std::string GetDiskPath() const;
    std::string GetStoredPath() const { return GetDiskPath(); }
    bool MatchesStoredName(const std::string& mask) const;
    bool MatchesStoredNameEx(const std::string& masks) const;
    bool MatchesDiskName(const std::string& mask) const;

    TAbArchiveItem* NextItem = nullptr;
    TAbArchiveAction Action = aaNone;
    std::string DiskFileName;
    bool Tagged = false;

protected:
    int64_t compressedSize_ = 0;
    uint32_t crc32_ = 0;
    uint32_t externalFileAttributes_ = 0;
    std::string fileName_;
    bool isEncrypted_ = false;
    uint16_t lastModFileTime_ = 0;
    uint16_t lastModFileDate_ = 0;
    int64_t uncompressedSize_ = 0;
};

// The items in archive order, with 1021 hash chains for lookup by name.
class TAbArchiveList {
public:
    static constexpr int HashSize = 1021;

    TAbArchiveList() { Clear(); }
    int Add(TAbArchiveItem* item);
    int Find(const std::string& name) const;
    TAbArchiveItem* Get(int index) const;
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear();
    static int GenerateHash(const std::string& name);

private:
    std::vector<TAbArchiveItem*> items_;
    TAbArchiveItem* heads_[HashSize];
};

class TAbArchive : public TObject {
public:
    TAbArchive(const std::string& fileName, uint16_t mode);
    TAbArchive(TStream* stream, const std::string& archiveName);
    ~TAbArchive() override;
    TAbArchive(const TAbArchive&) = delete;
    TAbArchive& operator=(const TAbArchive&) = delete;

    void Load();
    void Lock();
    void Unlock();
    void CheckValid() const;

    void ExtractFiles(const std::string& mask) { ExtractFilesEx(mask, std::string()); }
    void ExtractFilesEx(const std::string& filesToExtract, const std::string& filesToExclude);
    void ExtractAt(int index, const std::string& newName);
    void Extract(TAbArchiveItem* item, const std::string& newName);
    void ExtractTaggedItems();
    void ExtractToStream(const std::string& name, TStream* stream);
    // Tests one item; a failure is reported through the item failure event.
    void TestAt(int index);
    void TestTaggedItems();
    void TagItems(const std::string& mask);
    void UnTagItems(const std::string& mask);
    void ClearTags();

    int Count() const { return ItemList ? ItemList->Count() : 0; }
    int FindFile(const std::string& name) const { return ItemList->Find(name); }
    int FindItem(const TAbArchiveItem* item) const { return FindFile(item->GetFileName()); }
    TAbArchiveItem* Item(int index) const { return ItemList->Get(index); }

    void SetBaseDirectory(const std::string& value);
    const std::string& BaseDirectory() const { return baseDirectory_; }
    virtual void SetSpanningThreshold(int32_t value) { SpanningThreshold = value; }
    virtual int32_t GetSpanningThreshold() const { return SpanningThreshold; }

    // The archive log.
    void SetLogFile(const std::string& name) { LogFile = name; }
    void SetLogging(bool flag);
    void MakeLogEntry(const std::string& name, TAbLogType logType);

    virtual void DoProcessItemFailure(TAbArchiveItem* item, TAbProcessType processType,
                                      TAbErrorClass errorClass, int32_t errorCode);
    virtual void DoArchiveProgress(uint8_t progress, bool& abort);
    virtual void DoArchiveItemProgress(TAbArchiveItem* item, uint8_t progress, bool& abort);
    virtual void DoConfirmProcessItem(TAbArchiveItem* item, TAbProcessType processType,
                                      bool& confirm);
    virtual void DoLoad();
    virtual void DoProgress(uint8_t progress, bool& abort);
    virtual void DoSpanningMediaRequest(TObject* sender, int32_t imageNumber,
                                        std::string& imageName, bool& abort);

    TStream* Stream = nullptr;
    // Stream itself when the archive reads its file through a span stream (opened by name);
    // whoever replaces Stream keeps the two together.
    TAbSpanStream* SpanStream = nullptr;
    TAbArchiveStatus Status = asInvalid;
    std::string ArchiveName;
    TAbArchiveItem* CurrentItem = nullptr;
    TAbExtractOptions ExtractOptions;
    // Forgotten when a walk over the items begins.
    TAbKnownFolders KnownFolders;
    bool IsDirty = false;
    int32_t SpanningThreshold = 0;
    std::unique_ptr<TAbArchiveList> ItemList;
    std::string LogFile;
    bool Logging = false;
    std::unique_ptr<TStream> LogStream;
    uint16_t Mode = 0;
    bool OwnsStream = false;
    std::unique_ptr<TAbPadLock> PadLock;
    bool Spanned = false;
    std::string TempDirectory;
    // The message of the last failure reported through OnProcessItemFailure, for front
    // ends that show more than the error code.
    std::string LastFailureMessage;

    TAbArchiveItemFailureEvent OnProcessItemFailure;
    TAbArchiveProgressEvent OnArchiveProgress;
    TAbArchiveItemProgressEvent OnArchiveItemProgress;
    TAbArchiveItemConfirmEvent OnConfirmProcessItem;
    TAbConfirmOverwriteEvent OnConfirmOverwrite;
    TAbArchiveEvent OnLoad;
    TAbProgressEvent OnProgress;
    TAbRequestImageEvent OnRequestImage;

protected:
    virtual void ExtractItemAt(int index, const std::string& newName) = 0;
    virtual void ExtractItemToStreamAt(int index, TStream* stream) = 0;
    virtual void LoadArchive() = 0;
    virtual void TestItemAt(int index) = 0;

    // Frees every item; formats call it from their own destructor.
    void FreeItems();

private:
    void Init();
    // Runs one item's operation under the lock, turning a failure into the failure event.
    template <typename Op>
    void ProcessItem(TAbArchiveItem* item, TAbProcessType processType, bool confirm, Op op);

    std::string baseDirectory_;
    std::vector<std::unique_ptr<TAbArchiveItem>> owned_;

public:
    // The archive owns what its loader adds.
    int AddItem(std::unique_ptr<TAbArchiveItem> item);
};

// The output path of an entry below baseDirectory, without looking at the disk; raises for a
// name that would leave it or that the system cannot hold.
std::string AbOutputPath(const std::string& baseDirectory, const std::string& newName,
                         TAbExtractOptions extractOptions);
// Forms the output path of an entry below baseDirectory, creating its folders and asking
// about overwriting; false when the entry is not to be written. A folder in knownFolders is
// taken to be there; the entry's folder is added to it.
bool AbConfirmPath(const std::string& baseDirectory, std::string& newName,
                   TAbExtractOptions extractOptions,
                   const TAbConfirmOverwriteEvent& confirmOverwrite,
                   TAbKnownFolders* knownFolders = nullptr);
// The folder of an output path, as AbConfirmPath checks it: without a trailing '\'.
std::string AbOutputFolder(const std::string& path);
// Makes sure a folder of output paths is there: found, made with eoCreateDirs, or else
// EAbNoSuchDirectory. Then it is added to knownFolders.
void AbConfirmFolder(const std::string& folder, TAbExtractOptions extractOptions,
                     TAbKnownFolders* knownFolders);
