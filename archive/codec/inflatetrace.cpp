/*
 * Collects log text in a fixed memory buffer and passes it to a newly created file when the buffer
 * is full or the logger is destroyed. Text and line ends take the same path as raw bytes.
 */
#include "archive/codec/inflatetrace.h"

#include "classlib/exceptions.h"

#include <cstring>

TAbLogger::TAbLogger(const std::string& fileName) {
    Assert(!fileName.empty(), "TAbLogger.Create: need a file name");
    FStream = std::make_unique<TFileStream>(fileName, fmCreate);
}

TAbLogger::~TAbLogger() {
    if (FStream) logFlushBuffer();
}

// Empties the buffer into the file; bytes the file did not take stay buffered.
bool TAbLogger::logFlushBuffer() {
    if (FCurPos == 0) return true;
    int32_t written = FStream->Write(FBuffer, FCurPos);
    if (written < 0) written = 0;
    // The unwritten tail moves to the front so the next flush resumes with it; the two ranges can
    // overlap, hence memmove.
    if (written < FCurPos) std::memmove(FBuffer, FBuffer + written, FCurPos - written);
    FCurPos -= written;
    return FCurPos == 0;
}

int32_t TAbLogger::Read(void*, int32_t) {
    Assert(false, "TAbLogger.Read: loggers are write-only, no reading allowed");
    return 0;
}

int32_t TAbLogger::Write(const void* buffer, int32_t count) {
    const char* p = static_cast<const char*>(buffer);
    int32_t accepted = 0;
    while (accepted < count) {
        // A full buffer is flushed only once more bytes wait: 5000 bytes into an empty one send
        // 4096 to the file and leave 904 buffered.
        if (FCurPos == BufferSize && !logFlushBuffer()) break;
        int32_t n = count - accepted;
        if (n > BufferSize - FCurPos) n = BufferSize - FCurPos;
        std::memcpy(FBuffer + FCurPos, p + accepted, n);
        FCurPos += n;
        accepted += n;
    }
    return accepted;
}

int64_t TAbLogger::Seek(int64_t offset, TSeekOrigin origin) {
    Assert(offset == 0 && origin == soCurrent,
           "TAbLogger.Seek: loggers are write-only, no seeking allowed");
    // Buffered bytes count as written, so 4096 in the file and 904 waiting give 5000.
    return FStream->Position() + FCurPos;
}

void TAbLogger::WriteLine(const std::string& text) {
    if (!text.empty()) WriteStr(text);
    WriteStr(LineDelimiter == ldCRLF ? "\r\n" : "\n");
}

void TAbLogger::WriteStr(const std::string& text) {
    if (!text.empty()) Write(text.data(), static_cast<int32_t>(text.size()));
}
