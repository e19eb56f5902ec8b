// Worker threads that decode the entries of a one-file zip archive ahead of the owner's thread,
// which still confirms, places and reports each entry in the archive's order: every event,
// question, log line, file and failure is what one thread gives. An extraction decodes into
// temporary files; a test run only checks.
#pragma once

#include "archive/zip/ziparchive.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TAbExtractWorkers {
public:
    // Entries ahead of the owner per worker, at most: the files on disk waiting for their turn
    // and the decoders at work together.
    static constexpr int AheadPerWorker = 8;
    // A test run holds no files, only each entry's result (a few hundred bytes): it runs as
    // far ahead as its plan, up to this many entries, so that it can do its work while the
    // owner is busy with something else before it takes the results.
    static constexpr size_t TestAhead = 4096;

    enum TMode : uint8_t { wmExtract, wmTest };

    // What an entry costs beside its bytes (the system's calls that make its file), and the
    // work that pays for one more thread, both in bytes decoded.
    static constexpr int64_t EntryCost = 16 * 1024;
    static constexpr int64_t DefaultWorkPerThread = 1024 * 1024;
    // The workers that pay for a plan, at most threads: none for a plan of less work than
    // workPerThread (0: threads, whatever the work).
    static int ThreadsFor(const std::vector<TAbZipItem*>& plan, int threads, int64_t workPerThread);

    // plan: the items the owner is about to extract (or test), in the order it will; an
    // encrypted item belongs to the owner, whose password dialogue it may need.
    TAbExtractWorkers(TAbZipArchive& zip, std::vector<TAbZipItem*> plan, int threads,
                      TMode mode = wmExtract);
    // Stops the workers at their next progress step and removes every file not placed.
    ~TAbExtractWorkers();
    TAbExtractWorkers(const TAbExtractWorkers&) = delete;
    TAbExtractWorkers& operator=(const TAbExtractWorkers&) = delete;

    // The archive's extraction helper while the workers run: a planned item's decoded file
    // goes in place, with the item's progress events raised again on this thread; any other
    // item, or one no worker has reached, is extracted here by AbUnzip.
    void Extract(TObject* sender, TAbArchiveItem* item, const std::string& useName);
    // The archive's test helper while the workers of a test run: a planned item's progress
    // and result as its worker had them, any other item tested here by AbTestZipItem.
    void Test(TObject* sender, TAbArchiveItem* item);

private:
    enum TSlotState : uint8_t { ssFree, ssBusy, ssDone };
    // One entry on its way, in the ring of entries ahead. Its worker publishes what it has
    // under the mutex when the owner waits on it, and at its end.
    struct TSlot {
        TAbZipItem* Item = nullptr;
        TSlotState State = ssFree;
        bool Dropped = false;            // the owner will not take it: its worker removes the file
        std::atomic<bool> Cancel{false}; // the decoder aborts at its next progress step
        bool Tried = false;              // Folder and Temp are known
        std::string Folder; // where the file is: the output folder, or else the base folder
        std::string Temp;   // the decoded file; empty when there is none (any more)
        std::vector<uint8_t> Progress;
        std::exception_ptr Failure;
    };

    // Hands a claimed slot back however the owner's turn ends.
    struct TReleaser {
        TAbExtractWorkers& Workers;
        TSlot& Slot;
        ~TReleaser() { Workers.Release(Slot); }
    };

    void Run(TAbZipArchive& reader);
    bool Free(size_t position) const;
    void Decode(TAbZipArchive& reader, TSlot& slot, std::unordered_set<std::string>& folders);
    void Check(TAbZipArchive& reader, TSlot& slot);
    // The end of a slot's decoding; the mutex is held.
    void Finish(TSlot& slot, std::vector<uint8_t>& progress, std::exception_ptr failure);
    void Notify(const TSlot& slot);
    // The slot of a planned item the workers took, after dropping the ones skipped before it;
    // nullptr when the owner is to do it itself.
    TSlot* Claim(const TAbArchiveItem* item);
    void Release(TSlot& slot);
    // Marks a slot as not wanted; a file already done goes into garbage.
    void Drop(TSlot& slot, std::vector<std::string>& garbage);
    void Place(TSlot& slot, TAbZipItem& item, const std::string& name);
    // Raises the slot's progress events as they come, until its worker is done; false, with
    // the slot cancelled, when one answers Abort. shown: the events raised.
    bool Replay(TSlot& slot, size_t& shown);
    // The entry again on this thread (again()), when a worker's work cannot be used: its
    // first `shown` progress events are not raised again, and the last of them answers
    // abortLast.
    void Redo(size_t shown, bool abortLast, const std::function<void()>& again);

    TAbZipArchive& zip_;
    std::vector<TAbZipItem*> plan_;
    std::unordered_map<const TAbArchiveItem*, size_t> position_;
    const std::string base_;
    const TAbExtractOptions options_;
    const TMode mode_;
    size_t ringSize_;
    std::unique_ptr<TSlot[]> ring_; // plan position p lives in ring_[p % ringSize_]
    size_t next_ = 0;               // the next plan position a worker takes
    size_t taken_ = 0;              // positions before it are the owner's past
    bool stop_ = false;
    int idle_ = 0;                               // workers waiting for a free position
    std::atomic<const TSlot*> watched_{nullptr}; // the slot the owner waits on, if any
    std::mutex mutex_;
    std::condition_variable work_; // a worker may take the next position
    std::condition_variable done_; // the watched slot moved on: its file, a progress step, its end
    std::vector<std::unique_ptr<TAbZipArchive>> readers_;
    std::vector<std::thread> threads_;
};
