/*
 * Tests an opened payload entry by entry and turns the first problem into a sentence for the user,
 * where an empty string means sound. PayloadFault rules out an unopened archive and a differing
 * recorded version before it reads entry data. It then borrows the archive's item events, so that
 * a failure raised inside TestAt comes back as text. Worker threads can test ahead of that loop,
 * and the scope objects undo both the borrowed events and the thread count on every way out.
 */
#include "installer/payloadcheck.h"

#include "common/texts.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace setup {

namespace {

// An entry's failure as the check names it: the entry, and the reader's reason when it has one.
std::string EntryFailureText(const TAbArchive& archive, const TAbArchiveItem& item,
                             TAbErrorClass errorClass, int32_t errorCode) {
    std::string why = AbItemFailureText(errorClass, errorCode);
    if (why.empty()) why = archive.LastFailureMessage;
    return item.GetFileName() + " is damaged" + (why.empty() ? "" : ": " + why);
}

// Gives the archive's item events to the check and back to their owner afterwards.
class TCheckEvents {
public:
    // The handler writes through the reference to failure, so that string must outlive this
    // object. Only the first failure of an entry is kept, until TestEntry clears the text.
    TCheckEvents(TAbArchive& archive, std::string& failure) : archive_(archive) {
        failure_ = std::exchange(
            archive_.OnProcessItemFailure, [&](TObject*, TAbArchiveItem* item, TAbProcessType,
                                               TAbErrorClass errorClass, int32_t errorCode) {
                if (failure.empty())
                    failure = EntryFailureText(archive_, *item, errorClass, errorCode);
            });
        itemProgress_ = std::exchange(archive_.OnArchiveItemProgress, nullptr);
    }
    ~TCheckEvents() {
        archive_.OnProcessItemFailure = std::move(failure_);
        archive_.OnArchiveItemProgress = std::move(itemProgress_);
    }
    // The handler captures this object, and a copy would hand the owner's events back twice.
    TCheckEvents(const TCheckEvents&) = delete;
    TCheckEvents& operator=(const TCheckEvents&) = delete;

private:
    TAbArchive& archive_;
    TAbArchiveItemFailureEvent failure_;
    TAbArchiveItemProgressEvent itemProgress_;
};

// Entry index tested: empty when sound, else why not. The failure event's text comes in
// through failure.
std::string TestEntry(TAbArchive& archive, int index, std::string& failure) {
    failure.clear();
    try {
        archive.TestAt(index);
    } catch (const std::exception& e) {
        // Outside the entry's own data: the archive itself cannot be read any further.
        return archive.Item(index)->GetFileName() + " cannot be read: " + e.what();
    }
    return failure;
}

} // namespace

std::string RecordedPayloadVersion(const TAbUnZipper& payload) {
    // Trimming comes first, so a comment holding only the prefix loses its final space, no longer
    // matches and counts as no version.
    const std::string comment = tarnwick::Trim(payload.ZipfileComment());
    const std::string prefix = kPayloadCommentPrefix;
    if (comment.compare(0, prefix.size(), prefix) != 0) return std::string();
    return tarnwick::Trim(comment.substr(prefix.size()));
}

std::string PayloadFault(TAbUnZipper& payload, const std::string& version,
                         const TCheckProgress& progress, int threads) {
    if (!payload.Archive || payload.Status() == asInvalid)
        return "the installation files could not be opened";
    const std::string recorded = RecordedPayloadVersion(payload);
    if (!recorded.empty() && recorded != version)
        return "the installation files are of version " + recorded + ", not " +
               (version.empty() ? "the unnamed version" : version);
    TAbArchive& archive = *payload.Archive;
    std::string failure;
    TCheckEvents events(archive, failure);
    const int n = archive.Count();
    // Declared after events, so it is destroyed first: testing ahead ends before the owner's
    // handlers return. With one thread it leaves a caller's own TCheckAhead running.
    const TCheckAhead ahead(payload, threads);
    std::string fault;
    for (int i = 0; i < n && fault.empty(); ++i) {
        if (progress) progress(archive.Item(i)->GetFileName(), AbPercentage(i, n));
        fault = TestEntry(archive, i, failure);
    }
    // A fault leaves the progress where it stopped; an archive without entries goes straight to
    // 100.
    if (fault.empty() && progress) progress(std::string(), 100);
    return fault;
}

TCheckAhead::TCheckAhead(TAbUnZipper& payload, int threads)
    : payload_(payload), kept_(payload.ThreadCount()), started_(threads > 1) {
    if (!started_) return;
    payload_.SetThreadCount(threads);
    std::vector<int> all(size_t(payload_.Count()));
    std::iota(all.begin(), all.end(), 0);
    payload_.BeginTestAhead(all);
}

TCheckAhead::~TCheckAhead() {
    if (!started_) return;
    // Testing ahead ends before the thread count changes back.
    payload_.EndExtractAhead();
    payload_.SetThreadCount(kept_);
}

int CheckThreads(int64_t compressedBytes, unsigned processors) {
    // The smallest limit wins: 20 MiB on 16 processors gives min(5, 16, 8) = 5 threads, while 15
    // MiB gives 3, below the minimum, and so 1.
    const int64_t threads = std::min<int64_t>(
        {compressedBytes / kBytesPerCheckThread, int64_t(processors), int64_t(kMaxCheckThreads)});
    return threads >= kMinCheckThreads ? int(threads) : 1;
}

int64_t PackedBytes(const TAbUnZipper& payload) {
    int64_t bytes = 0;
    for (int i = 0; i < payload.Count(); ++i) bytes += payload.Items(i)->GetCompressedSize();
    return bytes;
}

} // namespace setup
