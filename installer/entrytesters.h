// Entries of a one-file payload tested ahead of the check on worker threads, each through its
// own reader of the file, while the check's own thread takes their results in the archive's
// order: the check then reports, stops and fails exactly as when it tests every entry itself.
#pragma once

#include "archive/unzipper.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace setup {

// An entry's failure as the check names it: the entry, and the reader's reason when it has one.
std::string EntryFailureText(const TAbArchive& archive, const TAbArchiveItem& item,
                             TAbErrorClass errorClass, int32_t errorCode);
// Tests entry index of archive: empty when sound, else why not. The archive's item-failure
// event must be the check's (see payloadcheck.cpp); its text comes in through failure.
std::string TestEntry(TAbArchive& archive, int index, std::string& failure);

class TEntryTesters {
public:
    // payload: the check's open archive, read from fileName with codePage; workers threads.
    // A worker that cannot open the file, or finds other entries in it than the check's
    // archive holds (the file was replaced), tests none.
    TEntryTesters(const TAbArchive& payload, const std::string& fileName, int codePage,
                  int workers);
    // Stops the workers (the ones at an entry after a fault at its next progress step).
    ~TEntryTesters();
    TEntryTesters(const TEntryTesters&) = delete;
    TEntryTesters& operator=(const TEntryTesters&) = delete;

    // Entry index's result, once its worker is done; false when no worker took it, and none
    // will: the caller tests it. Called for the entries in order, each once.
    bool Take(int index, std::string& fault);
    // The caller found a fault at index: no entry after it is started.
    void StopAfter(int index);

private:
    struct TResult {
        bool Done = false;
        std::string Fault;
        std::exception_ptr Error; // what the test raised that was no reader's failure
    };
    // What identifies an entry of the file the check opened.
    struct TEntryId {
        std::string Name;
        uint32_t Crc = 0;
        int64_t Packed = 0, Size = 0;
        bool operator==(const TEntryId& o) const {
            return Name == o.Name && Crc == o.Crc && Packed == o.Packed && Size == o.Size;
        }
    };
    static TEntryId IdOf(const TAbArchiveItem& item) {
        return {item.GetFileName(), item.GetCRC32(), item.GetCompressedSize(),
                item.GetUncompressedSize()};
    }
    void Run(const std::string& fileName, int codePage);

    std::vector<TEntryId> entries_; // the check's, taken on its own thread
    const int count_;
    int next_ = 0;            // the next entry a worker takes
    int awaited_ = -1;        // the entry the caller waits for
    std::atomic<int> stopAt_; // entries from here on are not wanted
    std::vector<TResult> results_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
};

} // namespace setup
