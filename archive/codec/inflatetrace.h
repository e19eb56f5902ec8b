// The inflater's debug trace: a buffered, write-only text log over a new file, written when
// the settings name a log file.
#pragma once

#include "classlib/streams.h"

#include <memory>
#include <string>

enum TAbLineDelimiter { ldCRLF, ldLF };

class TAbLogger : public TStream {
public:
    explicit TAbLogger(const std::string& fileName);
    // Writes what is still buffered and closes the file.
    ~TAbLogger() override;

    int32_t Read(void* buffer, int32_t count) override;
    // Buffers the bytes; returns how many were accepted (fewer when the file took less).
    int32_t Write(const void* buffer, int32_t count) override;
    // Only asking for the current position is allowed.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    void WriteLine(const std::string& text);
    void WriteStr(const std::string& text);

    TAbLineDelimiter LineDelimiter = ldCRLF;

private:
    bool logFlushBuffer();

    static constexpr int32_t BufferSize = 4096;
    std::unique_ptr<TFileStream> FStream;
    char FBuffer[BufferSize];
    int32_t FCurPos = 0;
};
