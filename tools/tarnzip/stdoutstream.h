// Entry data to standard output: a stream that only goes forward.
#pragma once

#include "classlib/streams.h"

class TStdoutStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override;
    // Only asks for the position succeed; a pipe cannot go back.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    int64_t position_ = 0;
};
