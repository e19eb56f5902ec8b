// Worker threads that decode the entries of a one-file zip archive into temporary files ahead
// of the owner's thread, which still confirms, places and reports each entry in the archive's
// order: every event, question, log line, file and failure is what one thread gives.
#pragma once

#include "archive/zip/ziparchive.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class TAbExtractWorkers {
public:
    // Entries decoded ahead per worker, at most: the files on disk waiting for their turn and
    // the decoders at work together.
    static constexpr int AheadPerWorker = 2;

    // plan: the items the owner is about to extract, in the order it will; an encrypted item
    // belongs to the owner, whose password dialogue it may need.
    TAbExtractWorkers(TAbZipArchive& zip, std::vector<TAbZipItem*> plan, int threads);
    // Stops the workers at their next progress step and removes every file not placed.
    ~TAbExtractWorkers();
    TAbExtractWorkers(const TAbExtractWorkers&) = delete;
    TAbExtractWorkers& operator=(const TAbExtractWorkers&) = delete;

    // The archive's extraction helper while the workers run: a planned item's decoded file
    // goes in place, with the item's progress events raised again on this thread; any other
    // item, or one no worker has reached, is extracted here by AbUnzip.
    void Extract(TObject* sender, TAbArchiveItem* item, const std::string& useName);

private:
    enum TSlotState : uint8_t { ssFree, ssBusy, ssDone };
    // One entry on its way, in the ring of entries ahead.
    struct TSlot {
        TAbZipItem* Item = nullptr;
        TSlotState State = ssFree;
        bool Dropped = false; // the owner will not take it: its worker removes the file
        bool Cancel = false;  // the decoder aborts at its next progress step
        bool Tried = false;   // Folder and Temp are known
        std::string Folder;   // where the file is: the output folder, or else the base folder
        std::string Temp;     // the decoded file; empty when there is none (any more)
        std::vector<uint8_t> Progress;
        std::exception_ptr Failure;
    };

    void Run(TAbZipArchive& reader);
    void Decode(TAbZipArchive& reader, TSlot& slot);
    // The slot of a planned item the workers took, after dropping the ones skipped before it;
    // nullptr when the owner is to extract it itself.
    TSlot* Claim(const TAbArchiveItem* item);
    void Release(TSlot& slot);
    // Marks a slot as not wanted; a file already done goes into garbage.
    void Drop(TSlot& slot, std::vector<std::string>& garbage);
    void Place(TSlot& slot, TAbZipItem& item, const std::string& name);
    // The entry again on this thread, when a worker's file cannot be used: its first `shown`
    // progress events are not raised again, and the last of them answers abortLast.
    void Redo(TAbZipItem& item, const std::string& name, size_t shown, bool abortLast);

    TAbZipArchive& zip_;
    std::vector<TAbZipItem*> plan_;
    std::unordered_map<const TAbArchiveItem*, size_t> position_;
    const std::string base_;
    const TAbExtractOptions options_;
    std::vector<TSlot> ring_; // plan position p lives in ring_[p % ring_.size()]
    size_t next_ = 0;         // the next plan position a worker takes
    size_t taken_ = 0;        // positions before it are the owner's past
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable work_; // a worker may take the next position
    std::condition_variable done_; // a slot moved on: its file, a progress step, its end
    std::vector<std::unique_ptr<TAbZipArchive>> readers_;
    std::vector<std::thread> threads_;
};
