// The progress line: what it says, and that it is drawn only on a terminal, in place, and
// not more often than the clock allows.
#include "tools/tarnzip/progress.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Stands in for the terminal with a temporary file. Text flushes and rewinds before reading, so it
// returns everything written so far, carriage returns and blanks included.
struct Captured {
    std::FILE* file = std::tmpfile();
    ~Captured() { std::fclose(file); }
    std::string Text() {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        return text;
    }
};

// A clock that moves only through Advance. The function from Now holds a pointer to this object,
// so the clock must outlive the meter that uses it.
struct FakeClock {
    ProgressMeter::Clock::time_point at{};
    std::function<ProgressMeter::Clock::time_point()> Now() {
        return [this] { return at; };
    }
    void Advance(int ms) { at += std::chrono::milliseconds(ms); }
};

// Covers both ways to a percentage: by entries when the byte total is zero (1 of 4 gives 25), else
// by bytes. 1572864 of 3774873 is 41.67 percent and is cut to 41, not rounded.
TEST(Progress, FormatsBytesAndEntries) {
    const struct {
        uint64_t bytes, total;
        int entries, totalEntries;
        const char* text;
    } cases[] = {
        {0, 0, 0, 0, "100%  0 B of 0 B  0 of 0 entries"},
        {0, 0, 1, 4, " 25%  0 B of 0 B  1 of 4 entries"},
        {512, 1024, 1, 3, " 50%  512 B of 1.0 KiB  1 of 3 entries"},
        {1572864, 3774873, 2, 7, " 41%  1.5 MiB of 3.6 MiB  2 of 7 entries"},
        {5368709120ull, 5368709120ull, 70000, 70000,
         "100%  5.0 GiB of 5.0 GiB  70000 of 70000 entries"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatProgress(c.bytes, c.total, c.entries, c.totalEntries), c.text);
}

TEST(Progress, NothingWhenNotATerminal) {
    Captured out;
    FakeClock clock;
    {
        // The inner scope ends the meter before the file is read, so its destructor's output would
        // show too.
        ProgressMeter meter(false, 100, 2, out.file, clock.Now());
        meter.Update(0, 0);
        clock.Advance(1000);
        meter.Update(100, 2);
        meter.Hide();
    }
    EXPECT_EQ(out.Text(), "");
}

// The updates come at 0, 50 and 250 ms. The second is within 200 ms of the first and is dropped;
// the third is measured from the last drawing, not from the dropped call, and is drawn.
TEST(Progress, RedrawsInPlaceAtMostFiveTimesASecond) {
    Captured out;
    FakeClock clock;
    {
        ProgressMeter meter(true, 2048, 2, out.file, clock.Now());
        meter.Update(0, 0); // the first draws at once
        clock.Advance(50);
        meter.Update(1024, 1); // too soon
        clock.Advance(200);
        meter.Update(2048, 2);
    } // erased when done
    const std::string a = "  0%  0 B of 2.0 KiB  0 of 2 entries";
    const std::string b = "100%  2.0 KiB of 2.0 KiB  2 of 2 entries";
    // The second line is longer than the first, so it needs no padding; the blanks at the end are
    // the destructor's Hide.
    EXPECT_EQ(out.Text(), "\r" + a + "\r" + b + "\r" + std::string(b.size(), ' ') + "\r");
}

TEST(Progress, HideClearsTheLineBeforeOtherOutput) {
    Captured out;
    FakeClock clock;
    // Declared after the file and the clock, so it is destroyed before them.
    ProgressMeter meter(true, 10, 1, out.file, clock.Now());
    meter.Update(5, 0);
    meter.Hide();
    meter.Hide(); // nothing drawn: nothing to erase
    const std::string a = " 50%  5 B of 10 B  0 of 1 entries";
    EXPECT_EQ(out.Text(), "\r" + a + "\r" + std::string(a.size(), ' ') + "\r");
}

} // namespace
