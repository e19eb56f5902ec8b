// Progress of a long run on standard error: bytes and entries done of the totals, redrawn in
// place on one line, only on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// "  42%  1.5 MiB of 3.6 MiB  2 of 7 entries"
std::string FormatProgress(uint64_t bytes, uint64_t totalBytes, int entries, int totalEntries);

class ProgressMeter {
public:
    using Clock = std::chrono::steady_clock;

    // terminal: whether out is one (nothing is ever drawn otherwise); now: the clock, for tests.
    ProgressMeter(bool terminal, uint64_t totalBytes, int totalEntries, std::FILE* out = stderr,
                  std::function<Clock::time_point()> now = Clock::now);
    ~ProgressMeter() { Hide(); }
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // Redraws at most a few times a second; the first call draws at once.
    void Update(uint64_t bytes, int entries);
    // Erases the line, before other output takes the terminal; a later update draws it again.
    void Hide();

private:
    bool enabled_;
    uint64_t totalBytes_;
    int totalEntries_;
    std::FILE* out_;
    std::function<Clock::time_point()> now_;
    Clock::time_point last_{};
    bool drawn_ = false;
    bool everDrawn_ = false;
    size_t width_ = 0;
};
