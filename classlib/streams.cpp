/*
 * Implements byte streams over OS file handles and over memory behind one abstract interface. The
 * base class builds size queries, whole-buffer transfers and stream-to-stream copying out of the
 * virtual Read, Write and Seek. The handle and file streams have one body for Windows and one for
 * POSIX, chosen at compile time; a failed read or write there gives a short count, which only the
 * whole-buffer forms turn into an exception. The memory stream keeps a byte vector and a position
 * that may lie past its end, and it can lend its bytes to be filled or read in place.
 */
#include "classlib/streams.h"

#include "classlib/exceptions.h"
#include "classlib/filepaths.h"
#include "classlib/widetext.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Found by seeking to the end and back, so the position moves for a moment and the stream must be
// seekable.
int64_t TStream::Size() {
    int64_t pos = Seek(0, soCurrent);
    int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

void TStream::SetSize(int64_t) {
    throw EStreamError("Stream cannot change its size");
}

// A count of zero or less does nothing. The exception comes after the partial read, so the buffer
// and position may already have changed.
void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// A stream that keeps no bytes in memory refuses the loan, and the caller has to use Write
// instead.
uint8_t* TStream::BeginDirectWrite(int64_t) {
    return nullptr;
}

void TStream::EndDirectWrite(int64_t) {}

const uint8_t* TStream::DirectRead(int64_t& count) {
    count = 0;
    return nullptr;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        // Size puts the position back where it found it, so the copy still starts at byte 0.
        source.SetPosition(0);
        count = source.Size();
    }
    // Large copies go in pieces of at most 0xF000 (61440) bytes: 100000 bytes take one piece of
    // 61440 and one of 38560.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 0xF000)));
    int64_t left = count;
    while (left > 0) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(left, buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// ---- THandleStream / TFileStream ----

#ifdef _WIN32

static HANDLE AsHandle(THandleStream::FileHandle h) {
    return reinterpret_cast<HANDLE>(h);
}

int32_t THandleStream::Read(void* buffer, int32_t count) {
    DWORD got = 0;
    // A failed read gives 0, just as the end of the file does; the two look the same to the
    // caller.
    if (count <= 0 ||
        !ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &got, nullptr))
        return 0;
    return static_cast<int32_t>(got);
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
    DWORD put = 0;
    if (count <= 0 ||
        !WriteFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &put, nullptr))
        return 0;
    return static_cast<int32_t>(put);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Indexed by TSeekOrigin, so the order must match that enum.
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(AsHandle(handle_), distance, &result, methods[origin])) return -1;
    return result.QuadPart;
}

void THandleStream::SetSize(int64_t size) {
    // SetEndOfFile cuts or extends the file at the current file pointer, so the seek has to come
    // first. The position is left at the new end.
    Seek(size, soBeginning);
    if (!SetEndOfFile(AsHandle(handle_))) RaiseLastOSError();
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(InvalidHandle), fileName_(fileName) {
    static const DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    // Indexed by the sharing bits of the mode: fmShareDenyWrite, 0x20, gives 2 and so still lets
    // others read.
    static const DWORD share[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE};
    HANDLE h;
    // Compared as a whole value before the bits are split: 0xFF00 would decode to access 0 and
    // sharing 0, a plain open for reading.
    if (mode == fmCreate) {
        h = CreateFileW(ToWideText(fileName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Fetched before the message is built, since calls made in between could replace the
            // thread's last error.
            uint32_t code = GetLastError();
            throw EFCreateError("Cannot create file \"" + fileName + "\". " +
                                SysErrorMessage(code));
        }
    } else {
        unsigned a = mode & 3, s = (mode >> 4) & 7;
        if (a > 2 || s > 4)
            throw EFOpenError("Cannot open file \"" + fileName + "\". Invalid open mode");
        h = CreateFileW(ToWideText(fileName).c_str(), access[a], share[s], nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            uint32_t code = GetLastError();
            throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorMessage(code));
        }
    }
    handle_ = reinterpret_cast<FileHandle>(h);
}

TFileStream::~TFileStream() {
    if (handle_ != InvalidHandle) CloseHandle(AsHandle(handle_));
}

#else

// One system call may deliver less than asked, so the loop goes on until count is reached. An
// interrupted call is repeated; the end or an error stops it, and the bytes read so far are
// reported.
int32_t THandleStream::Read(void* buffer, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(static_cast<int>(handle_), static_cast<char*>(buffer) + done,
                           static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(static_cast<int>(handle_), static_cast<const char*>(buffer) + done,
                            static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence[origin]);
}

void THandleStream::SetSize(int64_t size) {
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0) RaiseLastOSError();
    // ftruncate leaves the file offset alone; past the new end, the next write would leave a gap
    // of zeros.
    if (Position() > size) Seek(size, soBeginning);
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(InvalidHandle), fileName_(fileName) {
    std::string path = ToNativePath(fileName);
    int fd;
    if (mode == fmCreate) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " +
                                SysErrorMessage(static_cast<uint32_t>(errno)));
    } else {
        static const int access[] = {O_RDONLY, O_WRONLY, O_RDWR};
        // Only the access bits count here; the sharing bits have no effect on this host.
        unsigned a = mode & 3;
        if (a > 2) throw EFOpenError("Cannot open file \"" + fileName + "\". Invalid open mode");
        fd = ::open(path.c_str(), access[a] | O_CLOEXEC);
        struct stat st;
        // POSIX lets a folder be opened for reading, so it is turned down here. errno is set after
        // the close, which might change it.
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = -1;
            errno = EISDIR;
        }
        if (fd < 0)
            throw EFOpenError("Cannot open file \"" + fileName + "\". " +
                              SysErrorMessage(static_cast<uint32_t>(errno)));
    }
    handle_ = fd;
}

TFileStream::~TFileStream() {
    if (handle_ != InvalidHandle) ::close(static_cast<int>(handle_));
}

#endif

// ---- TMemoryStream ----

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
    // Negative when the position was moved past the end; that reads as 0 bytes.
    int64_t left = Size() - position_;
    if (count <= 0 || left <= 0) return 0;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(count, left));
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
    // Grows only when needed: 5 bytes at position 8 of a 10-byte stream make it 13 long. A gap
    // before the position is filled with zeros.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int64_t>(end);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size();
    int64_t target = base + offset;
    // A target before the start is refused and the position stays; one past the end is accepted.
    if (target < 0) return -1;
    position_ = target;
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(size));
    if (position_ > size) position_ = size;
}

// Only room that reaches the end is lent: bytes past the room would be lost when the stream ends
// after the bytes written. Existing bytes are reused as they are, so a stream written over
// again costs no filling.
uint8_t* TMemoryStream::BeginDirectWrite(int64_t count) {
    // With 10 bytes and position 4, a count of 5 is refused and 6 is lent.
    if (count <= 0 || position_ + count < Size()) return nullptr;
    try {
        data_.resize(static_cast<size_t>(position_ + count));
    } catch (const std::exception&) {
        // A failed resize leaves contents and position as they were, so the caller can still fall
        // back to Write.
        return nullptr;
    }
    return data_.data() + position_;
}

void TMemoryStream::EndDirectWrite(int64_t written) {
    // After a loan of 100 bytes at position 4 with 30 written, position and size both become 34.
    position_ += written;
    data_.resize(static_cast<size_t>(position_));
}

const uint8_t* TMemoryStream::DirectRead(int64_t& count) {
    count = Size() - position_;
    if (count <= 0) {
        count = 0;
        return nullptr;
    }
    return data_.data() + position_;
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

// The source is read from its first byte wherever it stood, and the old contents are replaced.
void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    SetSize(source.Size());
    if (!data_.empty()) source.ReadBuffer(data_.data(), static_cast<int32_t>(data_.size()));
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// Saves everything from the first byte, at dest's current position; this stream's own position
// neither matters nor moves.
void TMemoryStream::SaveToStream(TStream& dest) {
    if (!data_.empty()) dest.WriteBuffer(data_.data(), static_cast<int32_t>(data_.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
    // An existing file is emptied at this point, so its old contents are gone even if the write
    // then fails.
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}
