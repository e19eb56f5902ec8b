/*
 * Worker threads and the checking thread share out an archive's entries through one counter,
 * next_, which gives each index to one side only. A worker claims an index under mutex_, tests it
 * unlocked and posts the outcome in results_, where Take collects it. stopAt_ is the exclusive
 * upper bound of the wanted entries and only ever falls, whether through a fault, StopAfter or the
 * destructor.
 */
#include "installer/entrytesters.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace setup {

std::string EntryFailureText(const TAbArchive& archive, const TAbArchiveItem& item,
                             TAbErrorClass errorClass, int32_t errorCode) {
    std::string why = AbItemFailureText(errorClass, errorCode);
    if (why.empty()) why = archive.LastFailureMessage;
    return item.GetFileName() + " is damaged" + (why.empty() ? "" : ": " + why);
}

// The failure event fills the caller's failure string while TestAt runs, so it must be the same
// string the event handler writes to.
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

TEntryTesters::TEntryTesters(const TAbArchive& payload, const std::string& fileName, int codePage,
                             int workers)
    : count_(payload.Count()), stopAt_(count_), results_(size_t(count_)) {
    entries_.reserve(size_t(count_));
    for (int i = 0; i < count_; ++i) entries_.push_back(IdOf(*payload.Item(i)));
    for (int t = 0; t < workers; ++t) {
        try {
            // fileName and codePage are captured by value, because the thread may outlive the
            // constructor's arguments.
            threads_.emplace_back([this, fileName, codePage] { Run(fileName, codePage); });
        } catch (const std::system_error&) {
            break; // the ones started and the caller's thread test the rest
        }
    }
}

TEntryTesters::~TEntryTesters() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Zero ends the claiming of entries and aborts a running test, so the joins don't wait for
        // whole entries.
        stopAt_ = 0;
    }
    for (std::thread& t : threads_) t.join();
}

void TEntryTesters::Run(const std::string& fileName, int codePage) {
    TAbUnZipper reader;
    try {
        reader.NameCodePage = codePage;
        reader.SetFileName(fileName);
    } catch (const std::exception&) {
        return;
    }
    // Leaving before the first claim matters: a claimed index without a result would keep Take
    // waiting forever.
    if (!reader.Archive || reader.Count() != count_) return;
    TAbArchive& archive = *reader.Archive;
    for (int i = 0; i < count_; ++i)
        if (!(IdOf(*archive.Item(i)) == entries_[size_t(i)])) return;
    std::string failure;
    int index = 0;
    archive.OnProcessItemFailure = [&](TObject*, TAbArchiveItem* item, TAbProcessType,
                                       TAbErrorClass errorClass, int32_t errorCode) {
        if (failure.empty()) failure = EntryFailureText(archive, *item, errorClass, errorCode);
    };
    // An entry after a fault is not wanted any more.
    archive.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem*, uint8_t, bool& abort) {
        if (index >= stopAt_) abort = true;
    };
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (next_ >= stopAt_) return;
            index = next_++;
        }
        TResult result;
        try {
            result.Fault = TestEntry(archive, index, failure);
        } catch (...) {
            result.Error = std::current_exception();
        }
        result.Done = true;
        std::lock_guard<std::mutex> lock(mutex_);
        // Lower entries stay wanted: with a fault at 7, stopAt_ becomes 8, and a later fault at 4
        // lowers it to 5.
        if (!result.Fault.empty() || result.Error) stopAt_ = std::min(stopAt_.load(), index + 1);
        results_[size_t(index)] = std::move(result);
        // A wake-up costs a round trip to the Wine server: only for the entry awaited.
        if (awaited_ == index) done_.notify_one();
    }
}

bool TEntryTesters::Take(int index, std::string& fault) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Unclaimed: with next_ at 3, Take(3) moves it to 4, so workers go on behind the entry the
    // caller now tests.
    if (index >= next_) {
        next_ = index + 1;
        return false;
    }
    TResult& result = results_[size_t(index)];
    if (!result.Done) {
        awaited_ = index;
        done_.wait(lock, [&] { return result.Done; });
        awaited_ = -1;
    }
    // Raised here, the error reaches the caller as if its own test had thrown it.
    if (result.Error) std::rethrow_exception(result.Error);
    fault = std::move(result.Fault);
    return true;
}

void TEntryTesters::StopAfter(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    stopAt_ = std::min(stopAt_.load(), index + 1);
}

} // namespace setup
