/*
 * Holds an archive's items, runs operations on them and works out where extracted files go. Walks
 * over selected items call the single-item methods, which go through ProcessItem: it locks the
 * archive, asks for confirmation, runs the operation and turns a standard exception into a failure
 * event, so one bad item does not end the walk. CurrentItem links the decoder's progress to the
 * item being processed. The path functions at the end turn an entry name into a destination below
 * the base directory, and the extraction workers use them as well.
 */
#include "archive/model/archivemodel.h"

#include "archive/base/errors.h"
#include "archive/base/hostservices.h"
#include "archive/base/spanstream.h"

#include "classlib/fileservices.h"

#include <algorithm>

// ---- TAbArchiveItem ----

static std::string FolderPart(const std::string& path) {
    // Splits after the last backslash or colon and keeps that separator, so this part and NamePart
    // together give the whole path: "C:a.txt" becomes "C:" and "a.txt".
    size_t p = path.find_last_of("\\:");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

static std::string NamePart(const std::string& path) {
    size_t p = path.find_last_of("\\:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

static std::string Unfixed(std::string name) {
    AbUnfixName(name);
    return name;
}

std::string TAbArchiveItem::GetDiskPath() const {
    return FolderPart(DiskFileName);
}

bool TAbArchiveItem::MatchesStoredName(const std::string& mask) const {
    // The drive part of the mask is parsed off and left out of the comparison.
    std::string drive, path, name;
    AbParseFileName(Unfixed(mask), drive, path, name);
    return AbFileMatch(Unfixed(GetFileName()), path + name);
}

static bool IsTrimmed(char c) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would count as
    // negative and be trimmed.
    return static_cast<unsigned char>(c) <= ' ';
}

bool TAbArchiveItem::MatchesStoredNameEx(const std::string& masks) const {
    size_t start = 0;
    // An empty mask list matches nothing, which lets ExtractFilesEx take an empty exclusion list.
    // In "*.txt; *.doc" the second pass starts after the semicolon and trims the blank.
    while (start <= masks.size() && !masks.empty()) {
        size_t end = masks.find(';', start);
        if (end == std::string::npos) end = masks.size();
        size_t a = start, b = end;
        while (a < b && IsTrimmed(masks[a])) a++;
        while (b > a && IsTrimmed(masks[b - 1])) b--;
        if (MatchesStoredName(masks.substr(a, b - a))) return true;
        start = end + 1;
    }
    return false;
}

bool TAbArchiveItem::MatchesDiskName(const std::string& mask) const {
    return AbFileMatch(DiskFileName, Unfixed(mask));
}

// ---- TAbArchiveList ----

static char AsciiUpper(char c) {
    // Folds a to z only, whatever the locale; letters outside ASCII stay case-sensitive in
    // lookups.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

int TAbArchiveList::GenerateHash(const std::string& name) {
    uint32_t h = 0;
    for (char ch : name) {
        h = (h << 4) + static_cast<uint8_t>(AsciiUpper(ch));
        uint32_t g = h & 0xF0000000u;
        // The top four bits are folded into bits 4 to 7 and then cleared, so h stays below 2^28
        // and the next shift loses nothing. Names differing only in ASCII case hash alike, as
        // Find's comparison requires.
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return static_cast<int>(h % HashSize);
}

static bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

int TAbArchiveList::Add(TAbArchiveItem* item) {
    int h = GenerateHash(item->GetFileName());
    // The chain link lives in the item itself, so an item can be in one list at a time and must
    // not be added twice. Its name has to stay the same while it is listed, or Find looks in the
    // wrong chain.
    item->NextItem = heads_[h];
    heads_[h] = item;
    items_.push_back(item);
    return Count() - 1;
}

int TAbArchiveList::Find(const std::string& name) const {
    for (TAbArchiveItem* p = heads_[GenerateHash(name)]; p; p = p->NextItem) {
        if (!SameTextAscii(p->GetFileName(), name)) continue;
        // The newest items sit at the head of a chain, so search the list from its end.
        auto it = std::find(items_.rbegin(), items_.rend(), p);
        // Turns the reverse position into an index: in a list of five, a match on the last item
        // gives 5 - 0 - 1 = 4. Among equal names the one added last is found.
        return it == items_.rend() ? -1 : static_cast<int>(items_.rend() - it) - 1;
    }
    return -1;
}

TAbArchiveItem* TAbArchiveList::Get(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

void TAbArchiveList::Clear() {
    // The list does not own its items; the archive's owned_ does.
    items_.clear();
    std::fill(std::begin(heads_), std::end(heads_), nullptr);
}

// ---- TAbArchive ----

TAbArchive::TAbArchive(const std::string& fileName, uint16_t mode) {
    // CheckValid refuses work in this state; Init sets asIdle as its last step, once the list and
    // lock exist.
    Status = asInvalid;
    auto* span = new TAbSpanStream(
        fileName, mode, AbDriveIsRemovable(fileName) ? mtRemoveable : mtLocal, SpanningThreshold);
    span->OnRequestImage = [this](TObject* sender, int32_t n, std::string& name, bool& abort) {
        DoSpanningMediaRequest(sender, n, name, abort);
    };
    Stream = SpanStream = span;
    OwnsStream = true;
    ArchiveName = fileName;
    OnProgress = [this](uint8_t progress, bool& abort) { DoProgress(progress, abort); };
    Mode = mode;
    SetBaseDirectory(AbProgramFolder());
    Init();
}

TAbArchive::TAbArchive(TStream* stream, const std::string& archiveName) {
    Status = asInvalid;
    Stream = stream;
    // The caller keeps the stream and must let it outlive the archive's use of it. No base
    // directory is set here either.
    OwnsStream = false;
    ArchiveName = archiveName;
    OnProgress = [this](uint8_t progress, bool& abort) { DoProgress(progress, abort); };
    Init();
}

void TAbArchive::Init() {
    IsDirty = false;
    ItemList = std::make_unique<TAbArchiveList>();
    PadLock = std::make_unique<TAbPadLock>();
    ExtractOptions = TAbExtractOptions();
    Status = asIdle;
}

TAbArchive::~TAbArchive() {
    FreeItems();
    if (OwnsStream) delete Stream;
    LogStream.reset();
}

void TAbArchive::FreeItems() {
    // The list lets go of its pointers before the items they point to are destroyed.
    if (ItemList) ItemList->Clear();
    while (!owned_.empty()) owned_.pop_back();
}

int TAbArchive::AddItem(std::unique_ptr<TAbArchiveItem> item) {
    int index = ItemList->Add(item.get());
    owned_.push_back(std::move(item));
    return index;
}

void TAbArchive::Lock() {
    PadLock->SetLocked(true);
    Status = asBusy;
}

void TAbArchive::Unlock() {
    // Only a busy archive returns to idle, so a status set to asInvalid during the operation
    // survives the unlock.
    if (Status == asBusy) Status = asIdle;
    PadLock->SetLocked(false);
}

void TAbArchive::CheckValid() const {
    if (Status == asInvalid) throw EAbNoArchive();
}

void TAbArchive::Load() {
    Lock();
    try {
        LoadArchive();
        Status = asIdle;
    } catch (...) {
        // OnLoad is raised after a failed load too, still under the lock, and the exception then
        // goes on to the caller.
        DoLoad();
        Unlock();
        throw;
    }
    DoLoad();
    Unlock();
}

namespace {
struct UnlockGuard {
    TAbArchive& archive;
    ~UnlockGuard() { archive.Unlock(); }
};
} // namespace

template <typename Op>
void TAbArchive::ProcessItem(TAbArchiveItem* item, TAbProcessType processType, bool confirm,
                             Op op) {
    // Stands outside the try, so a failure to lock goes to the caller and not to the failure
    // event.
    Lock();
    UnlockGuard guard{*this};
    CurrentItem = item;
    try {
        // The log line is written on confirmation: an item whose line cannot be written fails
        // before anything is extracted that the log would not name.
        if (confirm) {
            bool ok = true;
            DoConfirmProcessItem(item, processType, ok);
            // A refusal is no failure: the item is skipped without an event, and the guard
            // unlocks.
            if (!ok) return;
        }
        op();
    } catch (const std::exception& e) {
        TAbErrorClass errorClass;
        int32_t errorCode;
        AbConvertException(e, errorClass, errorCode);
        // Set before the event, so that a handler can read the message.
        LastFailureMessage = e.what();
        DoProcessItemFailure(item, processType, errorClass, errorCode);
    }
}

void TAbArchive::ExtractAt(int index, const std::string& newName) {
    CheckValid();
    TAbArchiveItem* item = ItemList->Get(index);
    ProcessItem(item, ptExtract, true, [&] {
        std::string useName = newName.empty() ? item->GetFileName() : newName;
        ExtractItemAt(index, useName);
    });
}

void TAbArchive::Extract(TAbArchiveItem* item, const std::string& newName) {
    CheckValid();
    int index = FindItem(item);
    // An item that is not in this archive is passed over without an error.
    if (index != -1) ExtractAt(index, newName);
}

void TAbArchive::ExtractToStream(const std::string& name, TStream* stream) {
    CheckValid();
    int index = FindFile(name);
    if (index == -1) return;
    TAbArchiveItem* item = ItemList->Get(index);
    ProcessItem(item, ptExtract, true, [&] { ExtractItemToStreamAt(index, stream); });
}

void TAbArchive::TestAt(int index) {
    CheckValid();
    TAbArchiveItem* item = ItemList->Get(index);
    // Testing asks for no confirmation and writes no log line, but a failure is reported as
    // ptExtract.
    ProcessItem(item, ptExtract, false, [&] { TestItemAt(index); });
}

// Runs op(i) over the items that pass select(i), with the archive progress of an extraction.
template <typename Select, typename Op>
static void WalkItems(TAbArchive& archive, Select select, Op op) {
    archive.CheckValid();
    // Folders confirmed in an earlier run may have gone since, so they are checked again.
    archive.KnownFolders.clear();
    const int n = archive.Count();
    if (n <= 0) return;
    for (int i = 0; i < n; i++) {
        if (select(archive.Item(i))) op(i);
        bool abort = false;
        // Reported for unselected items as well, since it measures the place in the list. An abort
        // here ends the whole walk, whereas one raised as an exception within ProcessItem goes to
        // the failure event of its item.
        archive.DoArchiveProgress(AbPercentage(i + 1, archive.Count()), abort);
        if (abort) throw EAbUserAbort();
    }
    // All items are done by now, so an abort answer has nothing left to stop.
    bool ignored = false;
    archive.DoArchiveProgress(100, ignored);
}

void TAbArchive::ExtractFilesEx(const std::string& filesToExtract,
                                const std::string& filesToExclude) {
    WalkItems(
        *this,
        [&](TAbArchiveItem* item) {
            // Exclusion wins when a name matches both lists.
            return item->MatchesStoredNameEx(filesToExtract) &&
                   !item->MatchesStoredNameEx(filesToExclude);
        },
        [&](int i) { ExtractAt(i, std::string()); });
}

void TAbArchive::ExtractTaggedItems() {
    WalkItems(
        *this, [](TAbArchiveItem* item) { return item->Tagged; },
        [&](int i) { ExtractAt(i, std::string()); });
}

void TAbArchive::TestTaggedItems() {
    WalkItems(
        *this, [](TAbArchiveItem* item) { return item->Tagged; }, [&](int i) { TestAt(i); });
}

void TAbArchive::TagItems(const std::string& mask) {
    for (int i = 0; i < Count(); i++)
        if (Item(i)->MatchesStoredNameEx(mask)) Item(i)->Tagged = true;
}

void TAbArchive::UnTagItems(const std::string& mask) {
    for (int i = 0; i < Count(); i++)
        if (Item(i)->MatchesStoredNameEx(mask)) Item(i)->Tagged = false;
}

void TAbArchive::ClearTags() {
    for (int i = 0; i < Count(); i++) Item(i)->Tagged = false;
}

void TAbArchive::SetBaseDirectory(const std::string& value) {
    std::string v = value;
    // "C:\out\" becomes "C:\out", while "C:\" keeps its backslash, because "C:" alone means the
    // current folder of that drive.
    if (v.size() > 1 && v.back() == '\\' && v[v.size() - 2] != ':') v.pop_back();
    if (!v.empty() && !AbDirectoryExists(v)) throw EAbNoSuchDirectory();
    baseDirectory_ = v;
}

void TAbArchive::DoProcessItemFailure(TAbArchiveItem* item, TAbProcessType processType,
                                      TAbErrorClass errorClass, int32_t errorCode) {
    // Without a handler the failure is left in LastFailureMessage alone.
    if (OnProcessItemFailure) OnProcessItemFailure(this, item, processType, errorClass, errorCode);
}

void TAbArchive::DoArchiveProgress(uint8_t progress, bool& abort) {
    abort = false;
    if (OnArchiveProgress) OnArchiveProgress(this, progress, abort);
}

void TAbArchive::DoArchiveItemProgress(TAbArchiveItem* item, uint8_t progress, bool& abort) {
    abort = false;
    if (OnArchiveItemProgress) OnArchiveItemProgress(this, item, progress, abort);
}

static TAbLogType LogTypeOf(TAbProcessType processType) {
    switch (processType) {
    case ptAdd: return ltAdd;
    case ptDelete: return ltDelete;
    case ptExtract: return ltExtract;
    case ptFreshen: return ltFreshen;
    case ptMove: return ltMove;
    case ptReplace: return ltReplace;
    // Types without a log word of their own share the one for unhandled items.
    default: return ltFoundUnhandled;
    }
}

void TAbArchive::DoConfirmProcessItem(TAbArchiveItem* item, TAbProcessType processType,
                                      bool& confirm) {
    confirm = true;
    if (OnConfirmProcessItem) OnConfirmProcessItem(this, item, processType, confirm);
    // Runs after the handler's answer, so a refused item leaves no line.
    if (confirm && Logging) MakeLogEntry(item->GetFileName(), LogTypeOf(processType));
}

void TAbArchive::DoLoad() {
    if (OnLoad) OnLoad(this);
}

void TAbArchive::DoProgress(uint8_t progress, bool& abort) {
    abort = false;
    DoArchiveItemProgress(CurrentItem, progress, abort);
}

void TAbArchive::DoSpanningMediaRequest(TObject*, int32_t, std::string&, bool&) {
    throw EAbSpanningNotSupported();
}

// ---- Output path ----

// True when the entry name, with '\' separators, stays below the folder it is joined to.
static bool StaysBelowBase(const std::string& name) {
    if (name.empty()) return true;
    // A leading backslash covers UNC names too, and a colon is refused anywhere in the name.
    if (name[0] == '\\' || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('\\', start);
        if (end == std::string::npos) end = name.size();
        // The whole segment must be "..": "a\..\b" is refused, "..a\b" is accepted.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::string AbOutputFolder(const std::string& path) {
    std::string folder = FolderPart(path);
    // "out\docs\a.txt" gives "out\docs", and a bare file name gives an empty string. The workers
    // compare these results to tell whether a temporary file lies beside its destination.
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

void AbConfirmFolder(const std::string& folder, TAbExtractOptions extractOptions,
                     TAbKnownFolders* knownFolders) {
    // An empty folder stands for a path without a folder part, so there is nothing to check or
    // create.
    if (!folder.empty() && !AbDirectoryExists(folder)) {
        if (extractOptions.Has(eoCreateDirs))
            AbCreateDirectory(folder);
        else
            throw EAbNoSuchDirectory();
    }
    // Reached only once the folder exists or has been created, so a failed one is tried again for
    // the next entry.
    if (knownFolders) knownFolders->insert(folder);
}

std::string AbOutputPath(const std::string& baseDirectory, const std::string& newName,
                         TAbExtractOptions extractOptions) {
    std::string name = Unfixed(newName);
    std::string path = baseDirectory;
    if (!path.empty() && path.back() != '\\') path += '\\';
    // With base "C:\out", the entry "docs\a.txt" goes to "C:\out\docs\a.txt" when paths are
    // restored and to "C:\out\a.txt" when not. The checks below see just the part that is used.
    std::string relative = extractOptions.Has(eoRestorePath) ? name : NamePart(name);
    // Nothing is written outside the base directory: absolute names, drive letters, UNC
    // names and '..' segments are refused.
    if (!StaysBelowBase(relative) || relative == ".")
        throw EAbException("Entry name leads outside the base directory: " + newName);
    // Never renamed to something the archive does not say: the entry fails instead.
    if (AbForbiddenNameChar(relative))
        throw EAbException("Entry name holds a character this system's file names cannot hold: " +
                           newName);
    return path + relative;
}

bool AbConfirmPath(const std::string& baseDirectory, std::string& newName,
                   TAbExtractOptions extractOptions,
                   const TAbConfirmOverwriteEvent& confirmOverwrite,
                   TAbKnownFolders* knownFolders) {
    bool result = true;
    std::string path = AbOutputPath(baseDirectory, newName, extractOptions);
    const std::string folder = AbOutputFolder(path);
    // Entries that share a folder cost one existence check per run.
    if (!knownFolders || !knownFolders->count(folder))
        AbConfirmFolder(folder, extractOptions, knownFolders);
    // Without a handler an existing file counts as confirmed.
    if (confirmOverwrite && FileServices::FileExists(path)) confirmOverwrite(path, result);
    // newName comes in as an entry name and leaves as a full path; after a refusal it is
    // unchanged.
    if (result) newName = path;
    return result;
}
