// A stream that discards what is written to it: the output of an entry test.
#pragma once

#include "classlib/streams.h"

class TAbBitBucketStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        if (count > 0) size_ += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return size_; }

private:
    int64_t size_ = 0;
};
