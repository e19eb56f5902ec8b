// The payload tested before an installation changes anything: every entry's data against its
// sizes and CRC-32, and the version the payload records against the one setup announces. A
// payload that fails here was damaged or cut short on its way, or belongs to another release.
#pragma once

#include "archive/unzipper.h"

#include <cstdint>
#include <functional>
#include <string>

namespace setup {

// The packer writes "Tarnwick <version>" as the archive's comment.
inline constexpr const char* kPayloadCommentPrefix = "Tarnwick ";

// The version the open payload records of itself; empty when it records none (packed before
// the packer wrote one), which the check cannot hold against it.
std::string RecordedPayloadVersion(const TAbUnZipper& payload);

// Called before each entry is tested, with the share of entries done.
using TCheckProgress = std::function<void(const std::string& entry, uint8_t percent)>;

// Why the payload cannot be installed as version, or empty when it can. The check's item
// events go nowhere else: the owner's handlers never see a tested entry. With threads above
// one, the reader's worker threads test entries ahead (those of a spanned set and encrypted
// ones in their turn); the progress, the fault and where the check stops stay the same.
std::string PayloadFault(TAbUnZipper& payload, const std::string& version,
                         const TCheckProgress& progress = nullptr, int threads = 1);

// The payload's entries tested ahead by threads of the reader's workers from now on, in the
// check's order, while the caller does what needs no sound payload; a PayloadFault called
// with one thread meanwhile takes their results. With threads of one or less it does nothing.
// Ends, and gives the payload its own thread count back, when it goes.
class TCheckAhead {
public:
    TCheckAhead(TAbUnZipper& payload, int threads);
    ~TCheckAhead();
    TCheckAhead(const TCheckAhead&) = delete;
    TCheckAhead& operator=(const TCheckAhead&) = delete;

private:
    TAbUnZipper& payload_;
    const int kept_;
    const bool started_;
};

// Threads pay for their own reading of the payload and for handing each result over only
// with enough data to test: the share each thread gets, and how many the check uses. Under
// wine64 (15 cores, 1000 entries of 100 KB) 2 threads took 1.4 times as long as one, 4 and 8
// threads 0.75 times.
inline constexpr int64_t kBytesPerCheckThread = 4 * 1024 * 1024;
inline constexpr int kMinCheckThreads = 4;
inline constexpr int kMaxCheckThreads = 8;
// The threads for a check of a payload of compressedBytes on a machine of processors.
int CheckThreads(int64_t compressedBytes, unsigned processors);
// The entries' stored (compressed) bytes.
int64_t PackedBytes(const TAbUnZipper& payload);

} // namespace setup
