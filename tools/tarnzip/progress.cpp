/*
 * Formats and draws a one-line progress display. Update asks the clock whether a redraw is due,
 * has FormatProgress build the text and writes it after a carriage return, so that it replaces the
 * line before. The width of the last line is remembered, both to cover its remains and to let Hide
 * blank it.
 */
#include "tools/tarnzip/progress.h"

#include "tools/tarnzip/textio.h"

namespace {

const auto redrawEvery = std::chrono::milliseconds(200);

std::string Bytes(uint64_t n) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    char text[32];
    if (n < 1024) {
        std::snprintf(text, sizeof text, "%u B", unsigned(n));
        return text;
    }
    double value = double(n);
    int unit = 0;
    while (value >= 1024 && unit < 4) value /= 1024, unit++;
    // 1572864 is divided twice, to 1536 and then 1.5, and prints as "1.5 MiB". Values beyond the
    // last unit stay in TiB.
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

} // namespace

std::string FormatProgress(uint64_t bytes, uint64_t totalBytes, int entries, int totalEntries) {
    // By bytes, as the time goes; by entries when every entry is empty.
    unsigned percent = 100;
    // The product is taken in floating point, since bytes * 100 could overflow 64 bits. With both
    // totals zero the percentage stays 100.
    if (totalBytes > 0)
        percent = unsigned(bytes >= totalBytes ? 100 : bytes * 100.0 / double(totalBytes));
    else if (totalEntries > 0)
        percent = unsigned(entries >= totalEntries ? 100 : entries * 100 / totalEntries);
    char text[128];
    std::snprintf(text, sizeof text, "%3u%%  %s of %s  %d of %d entries", percent,
                  Bytes(bytes).c_str(), Bytes(totalBytes).c_str(), entries, totalEntries);
    return text;
}

ProgressMeter::ProgressMeter(bool terminal, uint64_t totalBytes, int totalEntries, std::FILE* out,
                             std::function<Clock::time_point()> now)
    : enabled_(terminal), totalBytes_(totalBytes), totalEntries_(totalEntries), out_(out),
      now_(std::move(now)) {}

void ProgressMeter::Update(uint64_t bytes, int entries) {
    if (!enabled_) return;
    const Clock::time_point t = now_();
    // Tests everDrawn_ rather than drawn_, so hiding the line does not lift the limit on redraws.
    if (everDrawn_ && t - last_ < redrawEvery) return;
    last_ = t;
    std::string line = FormatProgress(bytes, totalBytes_, entries, totalEntries_);
    // A shorter line covers what is left of the one before.
    const size_t length = line.size();
    if (length < width_) line.append(width_ - length, ' ');
    width_ = length;
    PrintText(out_, "\r" + line);
    std::fflush(out_);
    drawn_ = everDrawn_ = true;
}

void ProgressMeter::Hide() {
    if (!drawn_) return;
    PrintText(out_, "\r" + std::string(width_, ' ') + "\r");
    std::fflush(out_);
    drawn_ = false;
    width_ = 0;
}
