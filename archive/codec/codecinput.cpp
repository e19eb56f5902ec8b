/*
 * Hands compressed bytes to the decoders from a buffer, taking no more than the given size from
 * the source. When the buffer is empty, Fill or AtEnd calls TryFill, which reads the next piece
 * and reports progress; once the size is used up, Fill raises while AtEnd just answers true.
 */
#include "archive/codec/codecinput.h"

#include "archive/base/errors.h"

#include <algorithm>
#include <string>

TAbCodecInput::TAbCodecInput(TStream* source, int64_t size, TAbProgressStep progress,
                             const char* method)
    : source_(source), size_(size < 0 ? 0 : size), left_(size_), progress_(std::move(progress)),
      method_(method) {}

bool TAbCodecInput::TryFill() {
    if (left_ <= 0) return false;
    const int32_t want = int32_t(std::min<int64_t>(left_, BufferSize));
    const int32_t got = source_->Read(buffer_, want);
    if (got <= 0) throw EAbReadError();
    left_ -= got;
    pos_ = 0;
    count_ = got;
    if (progress_) {
        // size_ is above 0 here because left_ was, so the division is defined: 16384 bytes read of
        // 65536 give 25.
        const int32_t percent = int32_t((size_ - left_) * 100 / size_);
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            progress_(percent);
        }
    }
    return true;
}

void TAbCodecInput::Fill() {
    if (!TryFill()) Fail("the data end early");
}

bool TAbCodecInput::AtEnd() {
    return pos_ == count_ && !TryFill();
}

void TAbCodecInput::Finish() {
    if (progress_ && lastPercent_ < 100) {
        lastPercent_ = 100;
        progress_(100);
    }
}

void TAbCodecInput::Fail(const char* what) const {
    throw EAbException(std::string("Invalid ") + method_ + " data: " + what);
}
