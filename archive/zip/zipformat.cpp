/*
 * Turns the raw bytes of a zip file into header objects and decides which kind of archive a file
 * is. Each record loader copies a fixed-size block from the stream's current position, picks out
 * little-endian values and then reads any variable-length text, so the caller must position the
 * stream first. Entry headers finish by widening their 32-bit fields from the zip64 extra field.
 * Type detection combines the extension with a backward search for the end record, which leaves
 * the stream on that record so that the footer can be loaded straight away.
 */
#include "archive/zip/zipformat.h"

#include "archive/base/errors.h"
#include "archive/base/spanstream.h"
#include "archive/base/utils.h"

#include "classlib/filepaths.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Bits 1 and 2 of the flag word mean different things for different methods, so they are read only
// for deflated entries. Flags of 0x0004 give (4 >> 1) & 3 = 2, which is doFast.
TAbZipDeflationOption TAbZipFileHeader::DeflationOption() const {
    if (CompressionMethod() != cmDeflated) return doInvalid;
    switch ((GeneralPurposeBitFlag >> 1) & 3) {
    case 0: return doNormal;
    case 1: return doMaximum;
    case 2: return doFast;
    default: return doSuperFast;
    }
}

// Bit 1 selects the dictionary size, but only for imploded entries; a deflated entry uses the same
// bit for its deflation option.
TAbZipDictionarySize TAbZipFileHeader::DictionarySize() const {
    if (CompressionMethod() != cmImploded) return dsInvalid;
    return (GeneralPurposeBitFlag & 2) ? ds8K : ds4K;
}

uint8_t TAbZipFileHeader::ShannonFanoTreeCount() const {
    if (CompressionMethod() != cmImploded) return 0;
    return (GeneralPurposeBitFlag & 4) ? 3 : 2;
}

// Gives the percentage saved. The 12-byte encryption header is stored with the data and counted in
// CompressedSize, so it is taken off first: 1000 bytes stored as 412 encrypted ones give 1 -
// 400/1000, or 60. Data that grew gives a negative result, and an empty entry gives 0 instead of a
// division by zero.
double TAbZipFileHeader::CompressionRatio() const {
    if (UncompressedSize <= 0) return 0.0;
    double c = double(CompressedSize - (IsEncrypted() ? 12 : 0));
    return (1.0 - c / double(UncompressedSize)) * 100.0;
}

// Callers pass at most the sum of three 16-bit lengths, 196605, so the cast to a signed 32-bit
// count cannot overflow.
static std::string ReadText(TStream& stream, uint32_t length) {
    std::string text(length, '\0');
    if (length > 0) stream.ReadBuffer(&text[0], static_cast<int32_t>(length));
    return text;
}

// Reads the 26 bytes that local and directory headers have in common. They start at byte 4 of a
// local header but at byte 6 of a directory header, which has VersionMadeBy in front, so p must
// already point at VersionNeededToExtract. The two lengths go back to the caller, who needs them
// to read the texts that follow.
void TAbZipFileHeader::LoadSharedFields(const uint8_t* p, uint16_t& nameLength,
                                        uint16_t& extraLength) {
    VersionNeededToExtract = AbGetLE16(p);
    GeneralPurposeBitFlag = AbGetLE16(p + 2);
    CompressionMethodField = AbGetLE16(p + 4);
    LastModFileTime = AbGetLE16(p + 6);
    LastModFileDate = AbGetLE16(p + 8);
    CRC32 = AbGetLE32(p + 10);
    CompressedSize = AbGetLE32(p + 14);
    UncompressedSize = AbGetLE32(p + 18);
    nameLength = AbGetLE16(p + 22);
    extraLength = AbGetLE16(p + 24);
}

// Walks the id, size and data blocks of an extra field and stops at the first with the wanted id.
// On success data points into extra itself, so it is usable only while that string is alive and
// unchanged; on failure data and size keep their old values.
bool AbFindExtraField(const std::string& extra, uint16_t id, const uint8_t*& data, uint16_t& size) {
    const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        const uint16_t fieldId = AbGetLE16(p + at), fieldSize = AbGetLE16(p + at + 2);
        // A field that runs past the end is cut to what is there.
        const size_t held = std::min<size_t>(fieldSize, extra.size() - at - 4);
        if (fieldId == id) {
            data = p + at + 4;
            size = uint16_t(held);
            return true;
        }
        // Moves on by at least 4 bytes even for an empty field, so the walk ends. A size that runs
        // past the end takes the position beyond the string and stops the loop.
        at += 4 + fieldSize;
    }
    return false;
}

// Replaces the values that did not fit their header fields. The extra field holds only those whose
// header field is at its maximum, in a fixed order: uncompressed size, compressed size, offset,
// disk. ExtraField and both sizes must therefore be loaded before this is called. A null offset or
// disk means the header has no such value.
void TAbZipFileHeader::ApplyZip64(int64_t* offset, uint32_t* disk) {
    const bool wantUncompressed = uint32_t(UncompressedSize) == 0xFFFFFFFF;
    const bool wantCompressed = uint32_t(CompressedSize) == 0xFFFFFFFF;
    const bool wantOffset = offset && uint32_t(*offset) == 0xFFFFFFFF;
    const bool wantDisk = disk && *disk == 0xFFFF;
    const uint8_t* p = nullptr;
    uint16_t size = 0;
    if (!AbFindExtraField(ExtraField, 0x0001, p, size)) {
        // Without the field the maxima are taken as they stand, as before zip64; only an
        // offset or a size that cannot be one is left to fail where it is used.
        return;
    }
    // With the uncompressed size and the offset at their maximum, need is 16: the size comes from
    // bytes 0 to 7 and the offset from bytes 8 to 15. Checking the total here keeps the reads
    // below inside the field.
    const unsigned need = 8u * (wantUncompressed + wantCompressed + wantOffset) + 4u * wantDisk;
    if (size < need)
        throw EAbZipBadRecord("Invalid zip64 extra field: too short for the values it must hold");
    auto next64 = [&p]() {
        const uint64_t v = AbGetLE64(p);
        p += 8;
        return v;
    };
    // Values above the signed 64-bit range are cut to its maximum, so none turns negative in the
    // conversion.
    const uint64_t limit = uint64_t(INT64_MAX);
    if (wantUncompressed) UncompressedSize = int64_t(std::min(next64(), limit));
    if (wantCompressed) CompressedSize = int64_t(std::min(next64(), limit));
    if (wantOffset) *offset = int64_t(std::min(next64(), limit));
    if (wantDisk) *disk = AbGetLE32(p);
}

// Leaves the stream just past the extra field. A local header records neither an offset nor a
// disk, so only the sizes can be widened.
void TAbZipLocalFileHeader::LoadFromStream(TStream& stream) {
    uint8_t b[30];
    stream.ReadBuffer(b, sizeof b);
    Signature = AbGetLE32(b);
    uint16_t n, m;
    LoadSharedFields(b + 4, n, m);
    FileName = ReadText(stream, n);
    ExtraField = ReadText(stream, m);
    if (!IsValid()) throw EAbZipInvalid();
    ApplyZip64(nullptr, nullptr);
}

void TAbZipDirectoryFileHeader::LoadFromStream(TStream& stream) {
    uint8_t b[46];
    stream.ReadBuffer(b, sizeof b);
    Signature = AbGetLE32(b);
    VersionMadeBy = AbGetLE16(b + 4);
    uint16_t n, m;
    LoadSharedFields(b + 6, n, m);
    const uint16_t k = AbGetLE16(b + 32);
    DiskNumberStart = AbGetLE16(b + 34);
    InternalFileAttributes = AbGetLE16(b + 36);
    ExternalFileAttributes = AbGetLE32(b + 38);
    RelativeOffset = AbGetLE32(b + 42);
    // Name, extra field and comment follow each other: one read for the three.
    std::string rest = ReadText(stream, uint32_t(n) + m + k);
    FileName = rest.substr(0, n);
    ExtraField = rest.substr(n, m);
    // The sum is also valid as a start when the comment is empty, since substr accepts a position
    // equal to the length.
    FileComment = rest.substr(size_t(n) + m, k);
    if (!IsValid()) throw EAbZipInvalid();
    ApplyZip64(&RelativeOffset, &DiskNumberStart);
}

void TAbZipDirectoryFileFooter::LoadFromStream(TStream& stream) {
    uint8_t b[22];
    stream.ReadBuffer(b, sizeof b);
    Signature = AbGetLE32(b);
    DiskNumber = AbGetLE16(b + 4);
    StartDiskNumber = AbGetLE16(b + 6);
    EntriesOnDisk = AbGetLE16(b + 8);
    TotalEntries = AbGetLE16(b + 10);
    DirectorySize = AbGetLE32(b + 12);
    DirectoryOffset = static_cast<int32_t>(AbGetLE32(b + 16));
    Comment = ReadText(stream, AbGetLE16(b + 20));
    EntriesOnDisk64 = EntriesOnDisk;
    TotalEntries64 = TotalEntries;
    DirectorySize64 = DirectorySize;
    // The cast through uint32_t keeps the offset positive: 0x80000000 becomes 2147483648 here, not
    // a negative number.
    DirectoryOffset64 = uint32_t(DirectoryOffset);
    if (Signature != ExpectedSignature) throw EAbZipInvalid();
}

// Returns false, without raising, when the bytes are too few or carry another signature, so a
// caller can probe for the record. The fields are then unchanged, but the stream may have moved.
bool TAbZip64EndRecord::Load(TStream& stream) {
    uint8_t b[Ab_Zip64EndSize];
    if (stream.Read(b, sizeof b) != int32_t(sizeof b) || AbGetLE32(b) != Ab_Zip64EndSignature)
        return false;
    RecordSize = AbGetLE64(b + 4);
    VersionMadeBy = AbGetLE16(b + 12);
    VersionNeeded = AbGetLE16(b + 14);
    DiskNumber = AbGetLE32(b + 16);
    StartDiskNumber = AbGetLE32(b + 20);
    EntriesOnDisk = AbGetLE64(b + 24);
    TotalEntries = AbGetLE64(b + 32);
    DirectorySize = AbGetLE64(b + 40);
    DirectoryOffset = AbGetLE64(b + 48);
    return true;
}

bool TAbZip64Locator::Load(TStream& stream) {
    uint8_t b[Ab_Zip64LocatorSize];
    if (stream.Read(b, sizeof b) != int32_t(sizeof b) || AbGetLE32(b) != Ab_Zip64LocatorSignature)
        return false;
    RecordDisk = AbGetLE32(b + 4);
    RecordOffset = AbGetLE64(b + 8);
    TotalDisks = AbGetLE32(b + 16);
    return true;
}

// Takes three 32-bit values from the current position and looks for no signature, so the stream
// must already stand at the CRC.
void TAbZipDataDescriptor::LoadFromStream(TStream& stream) {
    uint8_t b[12];
    stream.ReadBuffer(b, sizeof b);
    CRC32 = AbGetLE32(b);
    CompressedSize = AbGetLE32(b + 4);
    UncompressedSize = AbGetLE32(b + 8);
}

void TAbZipDataDescriptor::SaveToStream(TStream& stream) const {
    uint8_t b[12];
    const uint32_t v[3] = {CRC32, CompressedSize, UncompressedSize};
    // Writes each value low byte first whatever the host's byte order: 0x12345678 goes out as 78
    // 56 34 12.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) b[i * 4 + j] = static_cast<uint8_t>(v[i] >> (8 * j));
    stream.WriteBuffer(b, sizeof b);
}

namespace {

// Keeps a span stream within its one file while the end record is looked for.
class PlainModeGuard {
public:
    // For a stream that is not a span stream the cast gives null and the guard does nothing. The
    // stream must outlive the guard, which writes the saved mode back on destruction.
    explicit PlainModeGuard(TStream& stream) : span_(dynamic_cast<TAbSpanStream*>(&stream)) {
        if (span_) {
            saved_ = span_->IgnoreSpanning;
            span_->IgnoreSpanning = true;
        }
    }
    ~PlainModeGuard() {
        if (span_) span_->IgnoreSpanning = saved_;
    }
    TAbSpanStream* Span() const { return span_; }

private:
    TAbSpanStream* span_;
    bool saved_ = false;
};

} // namespace

// Returns the end record's position and leaves the stream there, or returns -1. An archive without
// a comment is recognised from its last 22 bytes; otherwise growing windows are searched from the
// end towards the start.
int64_t FindCentralDirectoryTail(TStream& stream) {
    // The mode is restored whatever the result: whether the archive reads as one file or
    // as a set of volumes is decided by its loader, not here.
    PlainModeGuard guard(stream);
    const int64_t fileSize = stream.Size();
    int32_t maxBufSize = 65536;
    if (guard.Span() && fileSize > 0 && fileSize < 65536) maxBufSize = int32_t(fileSize);
    const int64_t startPos = stream.Position();

    uint8_t tail[Ab_ZipEndCentralDirectorySize];
    int64_t pos = stream.Seek(-Ab_ZipEndCentralDirectorySize, soEnd);
    if (pos >= 0 && fileSize >= Ab_ZipEndCentralDirectorySize) {
        stream.ReadBuffer(tail, sizeof tail);
        if (AbGetLE32(tail) == Ab_ZipEndCentralDirectorySignature && AbGetLE16(tail + 20) == 0)
            return stream.Seek(pos, soBeginning);
    }

    int32_t bufSize = 512;
    std::vector<uint8_t> buffer(bufSize);
    int64_t offset = -512;
    bool done = false;
    while (!done) {
        // An offset beyond the start of the file is not sought at all; -1 makes the next test read
        // one last window from position 0.
        pos = offset < -fileSize ? -1 : stream.Seek(offset, soEnd);
        if (pos <= 0) {
            pos = stream.Seek(0, soBeginning);
            done = true;
        }
        int32_t n = stream.Read(buffer.data(), bufSize);
        if (n < Ab_ZipEndCentralDirectorySize) return -1;
        // Going backwards makes the record nearest the end of the file win.
        for (int32_t i = n - Ab_ZipEndCentralDirectorySize; i >= 0; i--) {
            if (AbGetLE32(&buffer[i]) != Ab_ZipEndCentralDirectorySignature) continue;
            // The comment must fit in what follows the record.
            int64_t following = fileSize - (pos + i + Ab_ZipEndCentralDirectorySize);
            // A signature inside a comment is passed over for the next lower one.
            if (following >= AbGetLE16(&buffer[i + 20])) return stream.Seek(pos + i, soBeginning);
        }
        if (bufSize < maxBufSize) {
            bufSize = std::min(2 * bufSize, maxBufSize);
            buffer.assign(bufSize, 0);
        }
        // Consecutive windows overlap by 22 bytes, so a record lying across a boundary is seen
        // whole in one of them. The first starts 512 bytes before the end; the second, 1024 long,
        // starts at 1514 and ends at 490 before it.
        offset -= bufSize - Ab_ZipEndCentralDirectorySize;
    }
    stream.Seek(startPos, soBeginning);
    return -1;
}

// A spanned marker in the first four bytes decides at once, without a search for the end record,
// which may be in another volume.
TAbArchiveType VerifyZip(TStream& stream) {
    int64_t saved = stream.Position();
    TAbArchiveType result = atUnknown;
    stream.Seek(0, soBeginning);
    uint8_t sig[4];
    if (stream.Read(sig, 4) == 4 && (AbGetLE32(sig) == Ab_ZipSpannedSetSignature ||
                                     AbGetLE32(sig) == Ab_ZipPossiblySpannedSignature)) {
        result = atSpannedZip;
    } else if (FindCentralDirectoryTail(stream) != -1) {
        TAbZipDirectoryFileFooter footer;
        try {
            // Relies on the search having left the stream at the end record.
            footer.LoadFromStream(stream);
            result = atZip;
        } catch (const EAbZipInvalid&) {
        }
    }
    stream.Seek(saved, soBeginning);
    return result;
}

// Needs both an executable's signature at the start and an ordinary zip's end record. The zeroed
// buffer keeps a file too short for the signature from matching stray bytes.
TAbArchiveType VerifySelfExtracting(TStream& stream) {
    int64_t saved = stream.Position();
    TAbArchiveType result = atSelfExtZip;
    stream.Seek(0, soBeginning);
    uint8_t sig[4] = {0, 0, 0, 0};
    stream.Read(sig, 4);
    if (AbGetLE16(sig) != Ab_WindowsExeSignature) result = atUnknown;
    if (result != atUnknown && VerifyZip(stream) != atZip) result = atUnknown;
    stream.Seek(saved, soBeginning);
    return result;
}

// Returns the extension with its dot, in upper case for ASCII letters only. A dot in a folder name
// does not count: "a.b/file" has no extension.
static std::string UpperExtension(const std::string& fileName) {
    size_t dot = fileName.find_last_of('.');
    size_t slash = fileName.find_last_of("\\/:");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return ext;
}

// A type given by the caller is checked against the contents of an existing file, and taken as it
// stands when there is no file yet. With atUnknown, the extension picks the check for a file that
// has contents, and alone decides for a missing or empty one.
TAbArchiveType AbDetermineArcType(const std::string& fileName, TAbArchiveType archiveType) {
    const std::string ext = UpperExtension(fileName);
    const int64_t size = AbFileGetSize(fileName);
    const bool exists = size >= 0;
    if (archiveType != atUnknown) {
        if (!exists) return archiveType;
        TFileStream stream(ToNativePath(fileName), fmOpenRead | fmShareDenyNone);
        switch (archiveType) {
        case atZip: return VerifyZip(stream) == atZip ? atZip : atUnknown;
        case atSelfExtZip: return VerifySelfExtracting(stream);
        default: return atUnknown; // tar, gzip and cabinet files are not read here
        }
    }
    if (exists && size > 0) {
        TFileStream stream(ToNativePath(fileName), fmOpenRead | fmShareDenyNone);
        if (ext == ".EXE") return VerifySelfExtracting(stream);
        if (ext == ".ZIP" || ext == ".JAR") return VerifyZip(stream);
        // A numbered volume of a split set (".z01" ...) opens the set it belongs to.
        if (ext.size() == 4 && ext[1] == 'Z' && isdigit(uint8_t(ext[2])) &&
            isdigit(uint8_t(ext[3])))
            return atSpannedZip;
        // Tar, gzip and cabinet files have no reader here: whatever they hold, they
        // are not opened as zip archives.
        return atUnknown;
    }
    if (ext == ".ZIP" || ext == ".JAR") return atZip;
    if (ext == ".TAR") return atTar;
    if (ext == ".GZ") return atGzip;
    if (ext == ".TGZ") return atGzippedTar;
    if (ext == ".CAB") return atCab;
    return atUnknown;
}
