#include "installer/payloadcheck.h"

#include "common/texts.h"
#include "installer/entrytesters.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace setup {

namespace {

// Gives the archive's item events to the check and back to their owner afterwards.
class TCheckEvents {
public:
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
    TCheckEvents(const TCheckEvents&) = delete;
    TCheckEvents& operator=(const TCheckEvents&) = delete;

private:
    TAbArchive& archive_;
    TAbArchiveItemFailureEvent failure_;
    TAbArchiveItemProgressEvent itemProgress_;
};

// Other readers of the file can test its entries: it is one file, and no entry needs the
// password dialogue.
bool TestableAhead(const TAbUnZipper& payload) {
    if (payload.Spanned()) return false;
    for (int i = 0; i < payload.Count(); ++i)
        if (payload.Items(i)->GetIsEncrypted()) return false;
    return true;
}

} // namespace

std::string RecordedPayloadVersion(const TAbUnZipper& payload) {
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
    std::optional<TEntryTesters> ahead;
    if (threads > 1 && TestableAhead(payload))
        ahead.emplace(archive, payload.FileName(), payload.NameCodePage, threads - 1);
    std::string fault;
    for (int i = 0; i < n && fault.empty(); ++i) {
        if (progress) progress(archive.Item(i)->GetFileName(), AbPercentage(i, n));
        if (ahead && ahead->Take(i, fault)) continue;
        fault = TestEntry(archive, i, failure);
        if (!fault.empty() && ahead) ahead->StopAfter(i);
    }
    if (fault.empty() && progress) progress(std::string(), 100);
    return fault;
}

int CheckThreads(int64_t compressedBytes, unsigned processors) {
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
