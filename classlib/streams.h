// Byte streams: the abstract stream, the file stream and the memory stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t size);

    // All-or-nothing forms: a short count raises EReadError / EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position; count 0 copies the whole source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);

    // Writing in place, for streams that keep their bytes in memory: a producer that knows
    // how much it will write gets room for count bytes at the position and fills it itself,
    // saving the copy that Write would make. nullptr when the stream cannot lend, or when the
    // room would not reach its end. Until EndDirectWrite, nothing else may be called on the
    // stream; EndDirectWrite says how many bytes from the start of the room hold data: the
    // position moves past them and the stream ends there.
    virtual uint8_t* BeginDirectWrite(int64_t count);
    virtual void EndDirectWrite(int64_t written);
    // Reading in place, for streams that keep their bytes in memory: the bytes from the
    // position to the end, count set to their number, saving the copy that Read would make.
    // nullptr when the stream cannot lend. The position stays (a reader seeks past what it
    // takes); the bytes stay valid until the stream is written, resized or destroyed.
    virtual const uint8_t* DirectRead(int64_t& count);
};

// Open modes: one access mode or'ed with one sharing mode, or fmCreate.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

// A stream over an OS file handle (a HANDLE on Windows, a descriptor elsewhere).
class THandleStream : public TStream {
public:
    using FileHandle = intptr_t;
    static constexpr FileHandle InvalidHandle = -1;

    explicit THandleStream(FileHandle handle) : handle_(handle) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    FileHandle Handle() const { return handle_; }

protected:
    FileHandle handle_;
};

// A file opened by name; fmCreate makes a new file or truncates an existing one.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

class TMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t size) override;
    uint8_t* BeginDirectWrite(int64_t count) override;
    void EndDirectWrite(int64_t written) override;
    const uint8_t* DirectRead(int64_t& count) override;

    uint8_t* Memory() { return data_.data(); }
    const std::vector<uint8_t>& Bytes() const { return data_; }
    void Clear();
    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream& dest);
    void SaveToFile(const std::string& fileName);

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};
