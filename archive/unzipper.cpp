/*
 * Opens an archive file, pushes the stored settings into it and passes its events on to the
 * component's own handlers. SetFileName is the centre: it releases the previous archive, creates a
 * new one, has the virtual InitArchive configure it and only then loads it. Setters keep their
 * value in the component and also hand it to an open archive, so a setting survives from one
 * archive to the next. For bulk extraction and testing, a plan of entries goes to worker threads
 * first, and the archive then runs its usual loop, whose helpers use the workers while they exist.
 * The workers refer to the archive, so they must end before it is released.
 */
#include "archive/unzipper.h"

#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/zip/entrydecoder.h"
#include "archive/zip/fileplacement.h"
#include "archive/zip/zipformat.h"

#include "classlib/fileservices.h"

#include <algorithm>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

// ---- TAbBaseBrowser ----

TAbBaseBrowser::~TAbBaseBrowser() = default;

TAbArchive& TAbBaseBrowser::OpenOrRaise() const {
    if (!Archive) throw EAbNoArchive();
    return *Archive;
}

// The checks come before any state changes, so a missing or zero-length file raises while the
// archive already open stays open. An empty name skips both the checks and the opening, which
// leaves just the release and the change event; CloseArchive relies on this.
void TAbBaseBrowser::SetFileName(const std::string& name) {
    if (!name.empty()) {
        int64_t size = AbFileGetSize(name);
        if (size < 0 || !FileServices::FileExists(name)) throw EAbFileNotFound();
        if (size <= 0) throw EAbBadStream();
    }
    fileName_ = name;
    ReleaseArchive();
    if (!fileName_.empty() && FileServices::FileExists(fileName_)) {
        // With ForceType set, the file's content is not examined and ForcedType alone picks the
        // case below.
        TAbArchiveType type = ForceType ? ForcedType : AbDetermineArcType(fileName_, atUnknown);
        switch (type) {
        case atZip:
        case atSpannedZip:
        case atSelfExtZip:
            Archive = std::make_unique<TAbZipArchive>(fileName_, fmOpenRead | fmShareDenyNone);
            // Must run before Load, so that the events Load raises find their handlers and the
            // directory is read with the settings in place.
            InitArchive();
            break;
        default: throw EAbUnhandledType(); // tar, gzip and cabinet files are not read
        }
        Archive->Load();
        archiveType_ = type;
    }
    DoChange();
}

void TAbBaseBrowser::CloseArchive() {
    // Without a file name there is nothing to close, so a second call raises no further OnChange.
    if (!fileName_.empty()) SetFileName(std::string());
}

void TAbBaseBrowser::SetBaseDirectory(const std::string& value) {
    if (Archive) {
        Archive->SetBaseDirectory(value);
        // Read back from the archive, so that BaseDirectory reports the directory in the form the
        // archive holds it.
        baseDirectory_ = Archive->BaseDirectory();
    } else {
        baseDirectory_ = value;
    }
}

void TAbBaseBrowser::SetLogFile(const std::string& value) {
    logFile_ = value;
    if (Archive) Archive->SetLogFile(value);
    // Naming a file turns logging on and an empty name turns it off; a caller wanting another
    // state calls SetLogging afterwards.
    SetLogging(!value.empty());
}

void TAbBaseBrowser::SetLogging(bool value) {
    logging_ = value;
    if (Archive) Archive->SetLogging(value);
}

void TAbBaseBrowser::SetTempDirectory(const std::string& value) {
    TempDirectory = value;
    if (Archive) Archive->TempDirectory = value;
}

void TAbBaseBrowser::SetOnRequestImage(TAbRequestImageEvent handler) {
    OnRequestImage = std::move(handler);
    if (Archive) Archive->OnRequestImage = OnRequestImage;
}

void TAbBaseBrowser::ResetMeters() {
    if (ArchiveProgressMeter) ArchiveProgressMeter->Reset();
    if (ItemProgressMeter) ItemProgressMeter->Reset();
}

void TAbBaseBrowser::DoArchiveItemProgress(TObject*, TAbArchiveItem* item, uint8_t progress,
                                           bool& abort) {
    // Preset so that the operation goes on when no handler is assigned or the handler leaves the
    // flag alone.
    abort = false;
    if (ItemProgressMeter) ItemProgressMeter->DoProgress(progress);
    if (OnArchiveItemProgress) OnArchiveItemProgress(this, item, progress, abort);
}

void TAbBaseBrowser::DoArchiveProgress(TObject*, uint8_t progress, bool& abort) {
    abort = false;
    if (ArchiveProgressMeter) ArchiveProgressMeter->DoProgress(progress);
    if (OnArchiveProgress) OnArchiveProgress(this, progress, abort);
}

void TAbBaseBrowser::DoChange() {
    if (OnChange) OnChange(this);
}

void TAbBaseBrowser::DoConfirmProcessItem(TObject*, TAbArchiveItem* item,
                                          TAbProcessType processType, bool& confirm) {
    confirm = true;
    // Confirmation comes before the entry's own progress, so the item meter starts afresh here.
    if (ItemProgressMeter) ItemProgressMeter->Reset();
    if (OnConfirmProcessItem) OnConfirmProcessItem(this, item, processType, confirm);
}

void TAbBaseBrowser::DoLoad(TObject*) {
    if (OnLoad) OnLoad(this);
}

void TAbBaseBrowser::DoProcessItemFailure(TObject*, TAbArchiveItem* item,
                                          TAbProcessType processType, TAbErrorClass errorClass,
                                          int32_t errorCode) {
    if (OnProcessItemFailure) OnProcessItemFailure(this, item, processType, errorClass, errorCode);
}

void TAbBaseBrowser::InitArchive() {
    ResetMeters();
    Archive->SetSpanningThreshold(SpanningThreshold);
    Archive->SetLogFile(logFile_);
    Archive->SetLogging(logging_);
    Archive->TempDirectory = TempDirectory;
    SetBaseDirectory(baseDirectory_);
    // These handlers capture this and look up the component's event at each call, so an event
    // assigned after opening still takes effect. The component must outlive the archive and stay
    // at its address.
    Archive->OnArchiveProgress = [this](TObject* s, uint8_t p, bool& a) {
        DoArchiveProgress(s, p, a);
    };
    Archive->OnArchiveItemProgress = [this](TObject* s, TAbArchiveItem* i, uint8_t p, bool& a) {
        DoArchiveItemProgress(s, i, p, a);
    };
    Archive->OnConfirmProcessItem = [this](TObject* s, TAbArchiveItem* i, TAbProcessType t,
                                           bool& c) { DoConfirmProcessItem(s, i, t, c); };
    Archive->OnLoad = [this](TObject* s) { DoLoad(s); };
    Archive->OnProcessItemFailure = [this](TObject* s, TAbArchiveItem* i, TAbProcessType t,
                                           TAbErrorClass c,
                                           int32_t e) { DoProcessItemFailure(s, i, t, c, e); };
    // Copied rather than forwarded: a later change reaches the open archive through
    // SetOnRequestImage, not by assigning the field.
    Archive->OnRequestImage = OnRequestImage;
}

// ---- TAbCustomZipBrowser ----

TAbZipItem* TAbCustomZipBrowser::Items(int index) const {
    TAbZipArchive* zip = ZipArchive();
    if (!zip) throw EAbNoArchive();
    return zip->Items(index);
}

std::string TAbCustomZipBrowser::ZipfileComment() const {
    TAbZipArchive* zip = ZipArchive();
    return zip ? zip->ZipFileComment() : std::string();
}

void TAbCustomZipBrowser::SetPassword(const std::string& value) {
    password_ = value;
    if (TAbZipArchive* zip = ZipArchive()) zip->Password = value;
}

// ---- TAbCustomUnZipper ----

namespace {
// The workers of one extraction call, ended however the call ends.
struct TAbAheadScope {
    TAbCustomUnZipper& unzipper;
    ~TAbAheadScope() { unzipper.EndExtractAhead(); }
};
} // namespace

template <typename Select> std::vector<int> TAbCustomUnZipper::Selected(Select select) const {
    std::vector<int> indices;
    // With one thread the list stays empty and no entry is matched, since BeginAhead would start
    // no workers anyway. Archive is used unchecked here; callers go through OpenOrRaise first.
    if (threadCount_ > 1)
        for (int i = 0; i < Archive->Count(); i++)
            if (select(*Archive->Item(i))) indices.push_back(i);
    return indices;
}

void TAbCustomUnZipper::ExtractFilesEx(const std::string& extract, const std::string& exclude) {
    TAbArchive& archive = OpenOrRaise();
    BeginExtractAhead(Selected([&](const TAbArchiveItem& item) {
        // Has to select the same entries as the archive's ExtractFilesEx below, because the
        // workers decode what this picks while the archive decides what is really extracted.
        return item.MatchesStoredNameEx(extract) && !item.MatchesStoredNameEx(exclude);
    }));
    TAbAheadScope scope{*this};
    archive.ExtractFilesEx(extract, exclude);
}

void TAbCustomUnZipper::ExtractTaggedItems() {
    TAbArchive& archive = OpenOrRaise();
    BeginExtractAhead(Selected([](const TAbArchiveItem& item) { return item.Tagged; }));
    TAbAheadScope scope{*this};
    archive.ExtractTaggedItems();
}

void TAbCustomUnZipper::TestTaggedItems() {
    TAbArchive& archive = OpenOrRaise();
    BeginTestAhead(Selected([](const TAbArchiveItem& item) { return item.Tagged; }));
    TAbAheadScope scope{*this};
    archive.TestTaggedItems();
}

void TAbCustomUnZipper::SetThreadCount(int count) {
    // Out-of-range counts are adjusted, not refused: 0 becomes 1 and 100 becomes 64.
    threadCount_ = std::clamp(count, 1, 64);
}

void TAbCustomUnZipper::BeginExtractAhead(const std::vector<int>& indices) {
    BeginAhead(indices, TAbExtractWorkers::wmExtract);
}

void TAbCustomUnZipper::BeginTestAhead(const std::vector<int>& indices) {
    BeginAhead(indices, TAbExtractWorkers::wmTest);
}

void TAbCustomUnZipper::BeginAhead(const std::vector<int>& indices, TAbExtractWorkers::TMode mode) {
    // Ends the previous plan first, so one set of workers exists at a time, and an early return
    // leaves none.
    workers_.reset();
    TAbZipArchive* zip = ZipArchive();
    if (threadCount_ <= 1 || !zip || zip->Spanned) return;
    std::vector<TAbZipItem*> plan;
    // Given indices 0, 1 and 2 with entry 1 encrypted, the plan holds entries 0 and 2, in the
    // caller's order.
    for (int i : indices)
        if (!zip->Items(i)->GetIsEncrypted()) plan.push_back(zip->Items(i));
    // Weighs the plan before it is moved into the workers. A result of 0 leaves workers_ null, and
    // the helpers then decode on the caller's thread.
    const int threads = TAbExtractWorkers::ThreadsFor(plan, threadCount_, WorkPerThread);
    if (threads > 0)
        workers_ = std::make_unique<TAbExtractWorkers>(*zip, std::move(plan), threads, mode);
}

void TAbCustomUnZipper::EndExtractAhead() {
    workers_.reset();
}

void TAbCustomUnZipper::ReleaseArchive() {
    // The workers hold the archive and pointers to its entries, so they go first. Destruction
    // keeps the same order, as this class's members are destroyed before the base's Archive.
    workers_.reset();
    TAbBaseBrowser::ReleaseArchive();
}

void TAbCustomUnZipper::SetExtractOptions(TAbExtractOptions options) {
    extractOptions_ = options;
    if (Archive) Archive->ExtractOptions = options;
}

void TAbCustomUnZipper::SetPasswordRetries(uint8_t retries) {
    passwordRetries_ = retries;
    if (TAbZipArchive* zip = ZipArchive()) zip->PasswordRetries = retries;
}

void TAbCustomUnZipper::DoConfirmOverwrite(std::string& name, bool& confirm) {
    confirm = true;
    if (OnConfirmOverwrite) OnConfirmOverwrite(name, confirm);
}

void TAbCustomUnZipper::DoNeedPassword(TObject*, std::string& newPassword) {
    if (!OnNeedPassword) return;
    OnNeedPassword(this, newPassword);
    // Stores the answer in the component as well as the open archive, so later entries and
    // archives opened afterwards start with it.
    SetPassword(newPassword);
}

void TAbCustomUnZipper::InitArchive() {
    TAbBaseBrowser::InitArchive();
    TAbZipArchive* zip = ZipArchive();
    if (!zip) return;
    zip->Password = password_;
    zip->NameCodePage = NameCodePage;
    // The disk events and the prompt are copied, so they must be assigned before opening to reach
    // this archive.
    zip->OnRequestLastDisk = OnRequestLastDisk;
    zip->OnRequestNthDisk = OnRequestNthDisk;
    zip->VolumePrompt = VolumePrompt;
    zip->ExtractOptions = extractOptions_;
    zip->PasswordRetries = passwordRetries_;
    zip->OnConfirmOverwrite = [this](std::string& name, bool& confirm) {
        DoConfirmOverwrite(name, confirm);
    };
    zip->OnNeedPassword = [this](TObject* s, std::string& p) { DoNeedPassword(s, p); };
    // Both helpers check workers_ at each call, so plans can begin and end while the archive stays
    // open.
    zip->TestHelper = [this](TObject* s, TAbArchiveItem* i) {
        if (workers_)
            workers_->Test(s, i);
        else
            AbTestZipItem(s, i);
    };
    zip->ExtractHelper = [this](TObject* s, TAbArchiveItem* i, const std::string& n) {
        if (workers_)
            workers_->Extract(s, i, n);
        else
            AbUnzip(s, i, n);
    };
    // Extraction to a stream bypasses the workers even while a plan is running.
    zip->ExtractToStreamHelper = [](TObject* s, TAbArchiveItem* i, TStream* o) {
        AbUnzipToStream(s, i, o);
    };
}

// ---- Failure texts ----

std::string AbItemFailureText(TAbErrorClass errorClass, int32_t code) {
    switch (errorClass) {
    // Here the code identifies a message string, whereas for ecInOutError it is a system error
    // number.
    case ecArchive: return AbStrRes(code);
    case ecInOutError: {
        std::string s = SysErrorMessage(static_cast<uint32_t>(code));
        // A number the system has no text for still gives a message, such as "I/O error 9999" for
        // 9999.
        return s.empty() ? "I/O error " + std::to_string(code) : s;
    }
    case ecFilerError: return "Stream error";
    case ecFileCreateError: return "Cannot create file";
    case ecFileOpenError: return "Cannot open file";
    default: return "";
    }
}

int AbProcessorCount() {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int n = 0;
        // Each step clears the lowest set bit, so the loop runs once per allowed processor: 1011
        // becomes 1010, 1000, then 0, giving 3.
        for (; process != 0; process &= process - 1) ++n;
        return n;
    }
#elif defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    // Reached when the affinity query fails or yields nothing. The standard lets
    // hardware_concurrency return 0 when the count is unknown, hence the minimum of 1.
    return int(std::max(std::thread::hardware_concurrency(), 1u));
}
