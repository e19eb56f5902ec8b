/*
 * Passes written data to stdout through stdio and counts the bytes accepted, so that the position
 * can be reported although the output cannot seek.
 */
#include "tools/tarnzip/stdoutstream.h"

#include "classlib/exceptions.h"

#include <cstdio>

int32_t TStdoutStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const size_t n = std::fwrite(buffer, 1, size_t(count), stdout);
    position_ += int64_t(n);
    return int32_t(n);
}

int64_t TStdoutStream::Seek(int64_t offset, TSeekOrigin origin) {
    // At the end is where it always is.
    const int64_t target = origin == soBeginning ? offset : position_ + offset;
    if (target != position_) throw EStreamError("Standard output cannot seek");
    return position_;
}
