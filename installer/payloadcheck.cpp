/*
 * Tests an open archive entry by entry and returns the first fault as text. PayloadFault rejects
 * an unopened archive first, then a recorded version that differs, and only then reads entry data.
 * Damage arrives either through the failure event, which TCheckEvents routes into the fault
 * string, or as an exception from TestAt; both end the loop.
 */
#include "installer/payloadcheck.h"

#include "common/texts.h"

#include <utility>

namespace setup {

namespace {

// Gives the archive's item events to the check and back to their owner afterwards.
class TCheckEvents {
public:
    TCheckEvents(TAbArchive& archive, std::string& fault) : archive_(archive) {
        failure_ = std::exchange(
            archive_.OnProcessItemFailure, [&](TObject*, TAbArchiveItem* item, TAbProcessType,
                                               TAbErrorClass errorClass, int32_t errorCode) {
                std::string why = AbItemFailureText(errorClass, errorCode);
                if (why.empty()) why = archive_.LastFailureMessage;
                // Only the first failure is kept; a later event does not overwrite it.
                if (fault.empty())
                    fault = item->GetFileName() + " is damaged" + (why.empty() ? "" : ": " + why);
            });
        itemProgress_ = std::exchange(archive_.OnArchiveItemProgress, nullptr);
    }
    ~TCheckEvents() {
        archive_.OnProcessItemFailure = std::move(failure_);
        archive_.OnArchiveItemProgress = std::move(itemProgress_);
    }
    // The installed handler captures this object, and a copy's destructor would put moved-from
    // handlers back a second time.
    TCheckEvents(const TCheckEvents&) = delete;
    TCheckEvents& operator=(const TCheckEvents&) = delete;

private:
    TAbArchive& archive_;
    TAbArchiveItemFailureEvent failure_;
    TAbArchiveItemProgressEvent itemProgress_;
};

} // namespace

std::string RecordedPayloadVersion(const TAbUnZipper& payload) {
    const std::string comment = tarnwick::Trim(payload.ZipfileComment());
    const std::string prefix = kPayloadCommentPrefix;
    // The prefix ends in a space, so "Tarnwick 2.1" gives "2.1", while a comment of "Tarnwick"
    // alone counts as recording nothing.
    if (comment.compare(0, prefix.size(), prefix) != 0) return std::string();
    return tarnwick::Trim(comment.substr(prefix.size()));
}

std::string PayloadFault(TAbUnZipper& payload, const std::string& version,
                         const TCheckProgress& progress) {
    if (!payload.Archive || payload.Status() == asInvalid)
        return "the installation files could not be opened";
    const std::string recorded = RecordedPayloadVersion(payload);
    if (!recorded.empty() && recorded != version)
        return "the installation files are of version " + recorded + ", not " +
               (version.empty() ? "the unnamed version" : version);
    TAbArchive& archive = *payload.Archive;
    std::string fault;
    // Declared after fault, so the owner's handlers return, on each way out, before the string the
    // check's handler writes to is gone.
    TCheckEvents events(archive, fault);
    const int n = archive.Count();
    for (int i = 0; i < n && fault.empty(); ++i) {
        if (progress) progress(archive.Item(i)->GetFileName(), AbPercentage(i, n));
        try {
            archive.TestAt(i);
        } catch (const std::exception& e) {
            // Outside the entry's own data: the archive itself cannot be read any further.
            fault = archive.Item(i)->GetFileName() + " cannot be read: " + e.what();
        }
    }
    // The closing report names no entry and is left out when a fault was found.
    if (fault.empty() && progress) progress(std::string(), 100);
    return fault;
}

} // namespace setup
