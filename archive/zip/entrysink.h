// The destination of one entry as its decoder sees it: writes pass on to the real
// destination; one that would take the entry past its declared size fails at once, so a small
// hostile entry cannot fill the disk, and a short one fails with the system's reason.
#pragma once

#include "archive/base/errors.h"
#include "archive/base/utils.h"

#include "classlib/streams.h"

#include <algorithm>
#include <cstdint>
#include <string>

// The size message of an entry whose output does not match its directory record.
inline EAbException AbEntrySizeError(int64_t declared, const std::string& how) {
    return EAbException("Entry size differs from the directory (" + std::to_string(declared) +
                        " bytes): " + how);
}

class TAbEntrySink : public TStream {
public:
    // name: the entry's, for the messages.
    TAbEntrySink(TStream& dest, int64_t declared, std::string name)
        : dest_(dest), declared_(declared), name_(std::move(name)) {
        at_ = start_ = high_ = dest_.Position();
    }

    int32_t Read(void* buffer, int32_t count) override { return dest_.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override {
        if (count > 0 && at_ - start_ + count > declared_)
            throw AbEntrySizeError(declared_, "the data decodes to more");
        const int32_t n = dest_.Write(buffer, count);
        // Checked here, next to the write, while the system's reason is still at hand.
        if (n < count) AbRaiseWriteError(name_);
        at_ += n;
        high_ = std::max(high_, at_);
        return n;
    }
    // Lent room may exceed the declared size (a decoder's scratch), but data past it fails the
    // entry as Write does; what fits is kept.
    uint8_t* BeginDirectWrite(int64_t count) override { return dest_.BeginDirectWrite(count); }
    void EndDirectWrite(int64_t written) override {
        const int64_t n = std::min(written, std::max<int64_t>(declared_ - (at_ - start_), 0));
        dest_.EndDirectWrite(n);
        at_ += n;
        high_ = std::max(high_, at_);
        if (n < written) throw AbEntrySizeError(declared_, "the data decodes to more");
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        at_ = dest_.Seek(offset, origin);
        return at_;
    }

    // Fails the entry unless exactly the declared size was written.
    void CheckComplete() const {
        if (std::max(high_, at_) - start_ < declared_)
            throw AbEntrySizeError(declared_, "the data ends short of it");
    }

private:
    TStream& dest_;
    int64_t declared_;
    std::string name_;
    int64_t start_ = 0, at_ = 0, high_ = 0;
};
