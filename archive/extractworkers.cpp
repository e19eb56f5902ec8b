#include "archive/extractworkers.h"

#include "archive/base/utils.h"
#include "archive/zip/entrydecoder.h"
#include "archive/zip/fileplacement.h"

#include "classlib/fileservices.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <system_error>

TAbExtractWorkers::TAbExtractWorkers(TAbZipArchive& zip, std::vector<TAbZipItem*> plan, int threads,
                                     TMode mode)
    : zip_(zip), plan_(std::move(plan)), base_(zip.BaseDirectory()), options_(zip.ExtractOptions),
      mode_(mode) {
    for (size_t p = 0; p < plan_.size(); p++) position_.emplace(plan_[p], p);
    const size_t workers = size_t(std::max(threads, 1));
    ringSize_ = workers * AheadPerWorker;
    if (mode_ == wmTest) ringSize_ = std::max(ringSize_, std::min(plan_.size(), TestAhead));
    ring_ = std::make_unique<TSlot[]>(ringSize_);
    // Each worker reads through its own stream; one that cannot open the file leaves its
    // entries to the others, or to the owner.
    for (size_t t = 0; t < workers; t++) {
        try {
            auto reader =
                std::make_unique<TAbZipArchive>(zip.ArchiveName, fmOpenRead | fmShareDenyNone);
            reader->DataOffset = zip.DataOffset;
            // One file, read as a plain file, as the loaded archive reads it.
            reader->SpanStream->IgnoreSpanning = true;
            readers_.push_back(std::move(reader));
        } catch (const std::exception&) {
            break;
        }
    }
    for (auto& reader : readers_) {
        try {
            threads_.emplace_back([this, r = reader.get()] { Run(*r); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

int TAbExtractWorkers::ThreadsFor(const std::vector<TAbZipItem*>& plan, int threads,
                                  int64_t workPerThread) {
    // No more workers than entries: a thread does one entry at a time.
    const int64_t most = std::min<int64_t>(threads, int64_t(plan.size()));
    if (workPerThread <= 0) return int(most);
    int64_t work = 0;
    for (const TAbZipItem* item : plan) {
        work += std::max<int64_t>(item->GetUncompressedSize(), 0) + EntryCost;
        if (work / workPerThread >= most) return int(most);
    }
    return int(work / workPerThread);
}

TAbExtractWorkers::~TAbExtractWorkers() {
    std::vector<std::string> garbage;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        for (size_t i = 0; i < ringSize_; i++) Drop(ring_[i], garbage);
        work_.notify_all();
    }
    for (std::thread& t : threads_) t.join();
    for (size_t i = 0; i < ringSize_; i++)
        if (!ring_[i].Temp.empty()) garbage.push_back(ring_[i].Temp);
    for (const std::string& name : garbage) FileServices::EraseFile(name);
}

// ---- The workers ----

namespace {
// A waiting owner gets an entry's progress at most this often: each hand-off wakes a thread,
// which costs more than a large entry's hundreds of steps are worth.
constexpr std::chrono::milliseconds PublishEvery{10};

bool Due(std::chrono::steady_clock::time_point& due) {
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    if (now < due) return false;
    due = now + PublishEvery;
    return true;
}
} // namespace

bool TAbExtractWorkers::Free(size_t position) const {
    return position < taken_ + ringSize_ && ring_[position % ringSize_].State != ssBusy;
}

void TAbExtractWorkers::Run(TAbZipArchive& reader) {
    std::unordered_set<std::string> folders; // output folders this worker has found
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_ || next_ >= plan_.size()) return;
        if (!Free(next_)) {
            idle_++;
            work_.wait(lock);
            idle_--;
            continue;
        }
        TSlot& slot = ring_[next_ % ringSize_];
        slot.Item = plan_[next_++];
        slot.State = ssBusy;
        slot.Dropped = slot.Tried = false;
        slot.Cancel = false;
        slot.Folder.clear();
        slot.Temp.clear();
        slot.Progress.clear();
        slot.Failure = nullptr;
        lock.unlock();
        if (mode_ == wmTest)
            Check(reader, slot);
        else
            Decode(reader, slot, folders);
        lock.lock();
    }
}

void TAbExtractWorkers::Decode(TAbZipArchive& reader, TSlot& slot,
                               std::unordered_set<std::string>& folders) {
    TAbZipItem& item = *slot.Item;
    std::unique_ptr<TAbTempFileStream> temp;
    std::string folder;
    if (!slot.Cancel) try {
            // Beside the destination when its folder is there, so that a rename places the
            // file; else in the base folder until the owner has made that folder. A folder
            // once found is not looked at again: one gone since refuses the temporary file,
            // and the owner does the entry itself.
            folder = AbOutputFolder(AbOutputPath(base_, item.GetFileName(), options_));
            if (!folder.empty() && !folders.count(folder)) {
                if (AbDirectoryExists(folder))
                    folders.insert(folder);
                else
                    folder = base_;
            }
            if (!folder.empty()) temp = std::make_unique<TAbTempFileStream>(folder, false);
        } catch (const std::exception&) {
            // The owner meets the same failure in its own steps.
        }
    std::vector<uint8_t> pending;
    if (!temp) {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.Folder = folder;
        Finish(slot, pending, nullptr);
        return;
    }
    const std::string name = temp->TempFileName();
    std::chrono::steady_clock::time_point due{};
    reader.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem*, uint8_t percent, bool& abort) {
        pending.push_back(percent);
        if (watched_ == &slot && Due(due)) {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.Tried = true;
            slot.Folder = folder;
            if (!slot.Dropped) slot.Temp = name;
            slot.Progress.insert(slot.Progress.end(), pending.begin(), pending.end());
            pending.clear();
            Notify(slot);
        }
        abort = slot.Cancel;
    };
    std::exception_ptr failure;
    try {
        AbUnzipToStream(&reader, &item, temp.get());
        AbSetEntryTime(*temp, item);
    } catch (...) {
        failure = std::current_exception();
    }
    reader.OnArchiveItemProgress = nullptr;
    temp.reset();
    if (!failure) AbSetAttributesBeforePlacing(name, item);
    bool keep;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keep = !failure && !slot.Dropped;
        slot.Folder = folder;
        slot.Temp = keep ? name : std::string();
        Finish(slot, pending, std::move(failure));
    }
    if (!keep) FileServices::EraseFile(name);
}

void TAbExtractWorkers::Check(TAbZipArchive& reader, TSlot& slot) {
    std::vector<uint8_t> pending;
    std::exception_ptr failure;
    if (!slot.Cancel) {
        std::chrono::steady_clock::time_point due{};
        reader.OnArchiveItemProgress = [&](TObject*, TAbArchiveItem*, uint8_t percent,
                                           bool& abort) {
            pending.push_back(percent);
            if (watched_ == &slot && Due(due)) {
                std::lock_guard<std::mutex> lock(mutex_);
                slot.Progress.insert(slot.Progress.end(), pending.begin(), pending.end());
                pending.clear();
                Notify(slot);
            }
            abort = slot.Cancel;
        };
        try {
            AbTestZipItem(&reader, slot.Item);
        } catch (...) {
            failure = std::current_exception();
        }
        reader.OnArchiveItemProgress = nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Finish(slot, pending, std::move(failure));
}

void TAbExtractWorkers::Finish(TSlot& slot, std::vector<uint8_t>& progress,
                               std::exception_ptr failure) {
    slot.Tried = true;
    slot.Progress.insert(slot.Progress.end(), progress.begin(), progress.end());
    slot.Failure = std::move(failure);
    slot.State = ssDone;
    Notify(slot);
    // A worker may wait for this slot when the owner has gone past it.
    if (slot.Dropped) work_.notify_all();
}

// Wakes the owner when it waits on slot. The mutex is held.
void TAbExtractWorkers::Notify(const TSlot& slot) {
    if (watched_ == &slot) done_.notify_one();
}

// ---- The owner ----

void TAbExtractWorkers::Drop(TSlot& slot, std::vector<std::string>& garbage) {
    slot.Dropped = slot.Cancel = true;
    if (slot.State != ssBusy && !slot.Temp.empty()) {
        garbage.push_back(slot.Temp);
        slot.Temp.clear();
    }
}

TAbExtractWorkers::TSlot* TAbExtractWorkers::Claim(const TAbArchiveItem* item) {
    std::vector<std::string> garbage;
    TSlot* slot = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = position_.find(item);
        if (found == position_.end() || found->second < taken_) return nullptr;
        const size_t at = found->second;
        // The entries between were not confirmed, or not asked for.
        for (size_t p = taken_; p < std::min(at, next_); p++) Drop(ring_[p % ringSize_], garbage);
        const bool skipped = at > taken_;
        if (at >= next_) {
            // No worker has come this far: the owner does not wait for one.
            next_ = taken_ = at + 1;
        } else {
            taken_ = at;
            slot = &ring_[at % ringSize_];
            watched_ = slot;
        }
        if (skipped || !slot) work_.notify_all();
    }
    for (const std::string& name : garbage) FileServices::EraseFile(name);
    return slot;
}

void TAbExtractWorkers::Release(TSlot& slot) {
    std::vector<std::string> garbage;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Drop(slot, garbage);
        watched_ = nullptr;
        taken_++;
        // Idle workers wait until half the ring is free, so that each wakes for several
        // entries, not one.
        if (idle_ > 0 && taken_ + ringSize_ - next_ >= ringSize_ / 2) work_.notify_all();
    }
    for (const std::string& name : garbage) FileServices::EraseFile(name);
}

void TAbExtractWorkers::Extract(TObject* sender, TAbArchiveItem* item, const std::string& useName) {
    TSlot* slot = sender == &zip_ && mode_ == wmExtract ? Claim(item) : nullptr;
    if (!slot) return AbUnzip(sender, item, useName);
    TReleaser releaser{*this, *slot};
    std::string name = useName;
    if (!AbConfirmPath(zip_.BaseDirectory(), name, zip_.ExtractOptions, zip_.OnConfirmOverwrite,
                       &zip_.KnownFolders))
        return;
    Place(*slot, *slot->Item, name);
}

void TAbExtractWorkers::Test(TObject* sender, TAbArchiveItem* item) {
    TSlot* slot = sender == &zip_ && mode_ == wmTest ? Claim(item) : nullptr;
    if (!slot) return AbTestZipItem(sender, item);
    TReleaser releaser{*this, *slot};
    size_t shown = 0;
    if (!Replay(*slot, shown)) return Redo(shown, true, [&] { AbTestZipItem(&zip_, slot->Item); });
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = std::move(slot->Failure); // the owner's alone from here
    }
    if (failure) std::rethrow_exception(failure);
}

void TAbExtractWorkers::Place(TSlot& slot, TAbZipItem& item, const std::string& name) {
    auto again = [&] { AbUnzipToFile(zip_, item, name); };
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slot.Tried; });
    if (slot.Temp.empty() && !slot.Failure && slot.State == ssDone) {
        lock.unlock();
        return again();
    }
    const bool beside = slot.Folder == AbOutputFolder(name);
    lock.unlock();
    if (!beside) {
        // One thread makes its temporary file beside the destination first: a folder that
        // refuses one fails the entry before any progress.
        std::unique_ptr<TAbTempFileStream> probe = AbCreateTempBeside(zip_, name);
        const std::string probeName = probe->TempFileName();
        probe.reset();
        FileServices::EraseFile(probeName);
    }
    size_t shown = 0;
    if (!Replay(slot, shown)) return Redo(shown, true, again);
    lock.lock();
    // The failure is the owner's from here: no other thread touches its exception again.
    const std::exception_ptr failure = std::move(slot.Failure);
    const std::string temp = slot.Temp;
    slot.Temp.clear();
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
    if (AbPlaceEntryFile(temp, name, item)) return;
    FileServices::EraseFile(temp);
    Redo(shown, false, again);
}

bool TAbExtractWorkers::Replay(TSlot& slot, size_t& shown) {
    std::vector<uint8_t> fresh;
    for (bool finished = false; !finished;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return slot.State == ssDone || slot.Progress.size() > shown; });
            fresh.assign(slot.Progress.begin() + std::ptrdiff_t(shown), slot.Progress.end());
            finished = slot.State == ssDone;
        }
        for (uint8_t percent : fresh) {
            bool abort = false;
            zip_.DoProgress(percent, abort);
            shown++;
            if (abort) {
                slot.Cancel = true;
                return false;
            }
        }
    }
    return true;
}

void TAbExtractWorkers::Redo(size_t shown, bool abortLast, const std::function<void()>& again) {
    TAbArchiveItemProgressEvent shownTo = zip_.OnArchiveItemProgress;
    size_t seen = 0;
    zip_.OnArchiveItemProgress = [&](TObject* sender, TAbArchiveItem* i, uint8_t percent,
                                     bool& abort) {
        if (++seen < shown) return;
        if (seen == shown) {
            abort = abortLast;
            return;
        }
        if (shownTo) shownTo(sender, i, percent, abort);
    };
    struct Restore {
        TAbZipArchive& zip;
        TAbArchiveItemProgressEvent& event;
        ~Restore() { zip.OnArchiveItemProgress = std::move(event); }
    } restore{zip_, shownTo};
    again();
}
