/*
 * Decodes planned entries on worker threads and hands the results to the owner's thread through a
 * ring of slots. A worker takes the next plan position, fills its slot with the temporary file's
 * name, the progress and the outcome; the owner claims that slot, confirms the path, replays the
 * progress and moves the file into place. One mutex guards the slots, the two positions and the
 * stop flag, while decoding, file work and the owner's events run outside it. Where a worker's
 * result cannot be used, the owner decodes the entry itself.
 */
#include "archive/extractworkers.h"

#include "archive/base/utils.h"
#include "archive/zip/entrydecoder.h"
#include "archive/zip/fileplacement.h"

#include "classlib/fileservices.h"

#include <algorithm>
#include <system_error>

TAbExtractWorkers::TAbExtractWorkers(TAbZipArchive& zip, std::vector<TAbZipItem*> plan, int threads)
    : zip_(zip), plan_(std::move(plan)), base_(zip.BaseDirectory()), options_(zip.ExtractOptions) {
    // Filled before any thread starts and not changed afterwards. An item planned twice keeps its
    // first position.
    for (size_t p = 0; p < plan_.size(); p++) position_.emplace(plan_[p], p);
    // Four threads give eight slots; the minimum of one thread keeps the ring from being empty,
    // which would make the modulo divide by zero.
    ring_.resize(size_t(std::max(threads, 1)) * AheadPerWorker);
    // Each worker reads through its own stream; one that cannot open the file leaves its
    // entries to the others, or to the owner.
    for (int t = 0; t < threads; t++) {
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
    // Fewer threads than asked for are enough. With none, next_ never runs ahead of the owner, so
    // Claim leaves each item to AbUnzip.
    for (auto& reader : readers_) {
        try {
            threads_.emplace_back([this, r = reader.get()] { Run(*r); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

TAbExtractWorkers::~TAbExtractWorkers() {
    std::vector<std::string> garbage;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        for (TSlot& slot : ring_) Drop(slot, garbage);
        work_.notify_all();
    }
    // After the joins this thread is alone, so the slots can be read without the mutex.
    for (std::thread& t : threads_) t.join();
    for (TSlot& slot : ring_)
        if (!slot.Temp.empty()) garbage.push_back(slot.Temp);
    for (const std::string& name : garbage) FileServices::EraseFile(name);
}

// ---- The workers ----

void TAbExtractWorkers::Run(TAbZipArchive& reader) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_ || next_ >= plan_.size()) return;
        TSlot& slot = ring_[next_ % ring_.size()];
        // With eight slots and taken_ at 3, positions up to 10 may start; 11 would reuse the slot
        // of 3. A slot the owner has already given up can still be busy until its decoder stops,
        // hence the second test.
        if (next_ >= taken_ + ring_.size() || slot.State == ssBusy) {
            work_.wait(lock);
            continue;
        }
        // Position and slot are taken under one lock, so two workers cannot get the same entry.
        slot.Item = plan_[next_++];
        slot.State = ssBusy;
        slot.Dropped = slot.Cancel = slot.Tried = false;
        slot.Folder.clear();
        slot.Temp.clear();
        slot.Progress.clear();
        slot.Failure = nullptr;
        lock.unlock();
        Decode(reader, slot);
        lock.lock();
    }
}

void TAbExtractWorkers::Decode(TAbZipArchive& reader, TSlot& slot) {
    TAbZipItem& item = *slot.Item;
    std::unique_ptr<TAbTempFileStream> temp;
    std::string folder;
    try {
        // Beside the destination when its folder is there, so that a rename places the file;
        // else in the base folder until the owner has made that folder.
        folder = AbOutputFolder(AbOutputPath(base_, item.GetFileName(), options_));
        if (!folder.empty() && !AbDirectoryExists(folder)) folder = base_;
        if (!folder.empty()) temp = std::make_unique<TAbTempFileStream>(folder, false);
    } catch (const std::exception&) {
        // The owner meets the same failure in its own steps.
    }
    bool decode;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Place waits for this flag, so it is set even when no temporary file could be made. Such
        // a slot ends done with neither file nor failure, which tells the owner to extract the
        // entry itself.
        slot.Tried = true;
        slot.Folder = folder;
        decode = temp && !slot.Dropped;
        if (decode) {
            slot.Temp = temp->TempFileName();
        } else {
            slot.State = ssDone;
            work_.notify_all();
        }
        done_.notify_all();
    }
    if (!decode) {
        if (temp) {
            const std::string name = temp->TempFileName();
            temp.reset();
            FileServices::EraseFile(name);
        }
        return;
    }
    // The reader has its own event, so the owner's handlers are not called on this thread. This is
    // also where a cancel or stop reaches a running decoder.
    reader.OnArchiveItemProgress = [this, &slot](TObject*, TAbArchiveItem*, uint8_t percent,
                                                 bool& abort) {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.Progress.push_back(percent);
        abort = slot.Cancel || stop_;
        done_.notify_all();
    };
    std::exception_ptr failure;
    try {
        AbUnzipToStream(&reader, &item, temp.get());
        AbSetEntryTime(*temp, item);
    } catch (...) {
        // Kept for Place, which rethrows it on the owner's thread.
        failure = std::current_exception();
    }
    const std::string name = temp->TempFileName();
    // The file is closed before the slot is marked done, because the owner may rename or erase it
    // from then on.
    temp.reset();
    bool keep;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Decided under the lock that Drop runs under: either the worker sees Dropped and erases
        // the file, or Drop finds the slot done and collects it.
        keep = !failure && !slot.Dropped;
        slot.Failure = failure;
        slot.State = ssDone;
        if (!keep) slot.Temp.clear();
        done_.notify_all();
        work_.notify_all();
    }
    if (!keep) FileServices::EraseFile(name);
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
        for (size_t p = taken_; p < std::min(at, next_); p++)
            Drop(ring_[p % ring_.size()], garbage);
        if (at >= next_) {
            // No worker has come this far: the owner does not wait for one.
            next_ = taken_ = at + 1;
        } else {
            // Not at + 1: the slot must stay out of the workers' reach until Release.
            taken_ = at;
            slot = &ring_[at % ring_.size()];
        }
        work_.notify_all();
    }
    for (const std::string& name : garbage) FileServices::EraseFile(name);
    return slot;
}

void TAbExtractWorkers::Release(TSlot& slot) {
    std::vector<std::string> garbage;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Drop(slot, garbage);
        // Comes after Drop, since a worker may refill the slot once the position has moved on.
        taken_++;
        work_.notify_all();
    }
    for (const std::string& name : garbage) FileServices::EraseFile(name);
}

void TAbExtractWorkers::Extract(TObject* sender, TAbArchiveItem* item, const std::string& useName) {
    TSlot* slot = sender == &zip_ ? Claim(item) : nullptr;
    if (!slot) return AbUnzip(sender, item, useName);
    // Gives the slot back on each way out: a refused overwrite, an exception from a handler, or
    // success.
    struct Releaser {
        TAbExtractWorkers& workers;
        TSlot& slot;
        ~Releaser() { workers.Release(slot); }
    } releaser{*this, *slot};
    std::string name = useName;
    if (!AbConfirmPath(zip_.BaseDirectory(), name, zip_.ExtractOptions, zip_.OnConfirmOverwrite,
                       &zip_.KnownFolders))
        return;
    Place(*slot, *slot->Item, name);
}

void TAbExtractWorkers::Place(TSlot& slot, TAbZipItem& item, const std::string& name) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slot.Tried; });
    if (slot.Temp.empty() && !slot.Failure && slot.State == ssDone) {
        lock.unlock();
        return AbUnzipToFile(zip_, item, name);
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
    // The item's progress as its decoder gave it, while it comes.
    size_t shown = 0;
    std::vector<uint8_t> fresh;
    for (bool finished = false; !finished;) {
        lock.lock();
        done_.wait(lock, [&] { return slot.State == ssDone || slot.Progress.size() > shown; });
        fresh.assign(slot.Progress.begin() + std::ptrdiff_t(shown), slot.Progress.end());
        // Read under the same lock as the copy above, so when it is true that copy holds the last
        // progress step.
        finished = slot.State == ssDone;
        lock.unlock();
        for (uint8_t percent : fresh) {
            bool abort = false;
            zip_.DoProgress(percent, abort);
            shown++;
            if (abort) {
                lock.lock();
                slot.Cancel = true;
                lock.unlock();
                // The abort is answered again inside a real extraction on this thread, so it takes
                // the same course there as without workers.
                return Redo(item, name, shown, true);
            }
        }
    }
    lock.lock();
    const std::exception_ptr failure = slot.Failure;
    const std::string temp = slot.Temp;
    // Release would otherwise erase the file as unwanted; from here this method answers for it.
    slot.Temp.clear();
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
    if (AbPlaceEntryFile(temp, name, item)) return;
    FileServices::EraseFile(temp);
    Redo(item, name, shown, false);
}

void TAbExtractWorkers::Redo(TAbZipItem& item, const std::string& name, size_t shown,
                             bool abortLast) {
    TAbArchiveItemProgressEvent shownTo = zip_.OnArchiveItemProgress;
    size_t seen = 0;
    zip_.OnArchiveItemProgress = [&](TObject* sender, TAbArchiveItem* i, uint8_t percent,
                                     bool& abort) {
        // With shown at 3, events 1 and 2 are swallowed, the third gives abortLast as its answer,
        // and the fourth is the first to reach the user's handler.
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
    AbUnzipToFile(zip_, item, name);
}
