// The zip format's records as they stand in the file, the search for the end record and
// the detection of an archive file's type.
#pragma once

#include "archive/base/types.h"

#include "classlib/streams.h"

#include <cstdint>
#include <string>

constexpr uint32_t Ab_ZipLocalFileHeaderSignature = 0x04034B50;
constexpr uint32_t Ab_ZipCentralDirectoryFileHeaderSignature = 0x02014B50;
constexpr uint32_t Ab_ZipEndCentralDirectorySignature = 0x06054B50;
constexpr uint32_t Ab_Zip64EndSignature = 0x06064B50;
constexpr uint32_t Ab_Zip64LocatorSignature = 0x07064B50;
constexpr uint32_t Ab_ZipSpannedSetSignature = 0x08074B50;
constexpr uint32_t Ab_ZipPossiblySpannedSignature = 0x30304B50;
constexpr uint16_t Ab_GeneralZipSignature = 0x4B50;   // "PK"
constexpr uint16_t Ab_WindowsExeSignature = 0x5A4D;   // "MZ"
constexpr int32_t Ab_ZipEndCentralDirectorySize = 22; // fixed part of the end record

enum TAbZipCompressionMethod : uint8_t {
    cmStored,
    cmShrunk,
    cmReduced1,
    cmReduced2,
    cmReduced3,
    cmReduced4,
    cmImploded,
    cmTokenized,
    cmDeflated,
    cmEnhancedDeflated,
    cmDCLImploded,
    cmBestMethod,
    cmBZip2 = 12,
    cmLZMA = 14
};
enum TAbZipDeflationOption { doInvalid, doNormal, doMaximum, doFast, doSuperFast };
enum TAbZipHostOS : uint8_t { hosDOS = 0 };

constexpr uint16_t Ab_FlagEncrypted = 0x0001;
constexpr uint16_t Ab_FlagDataDescriptor = 0x0008;
constexpr uint16_t Ab_FlagUtf8 = 0x0800;

inline uint16_t AbGetLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t AbGetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// What the local and the central directory headers share.
class TAbZipFileHeader {
public:
    virtual ~TAbZipFileHeader() = default;

    uint32_t ExpectedSignature = 0;
    uint32_t Signature = 0;
    uint16_t VersionNeededToExtract = 0;
    uint16_t GeneralPurposeBitFlag = 0;
    uint16_t CompressionMethodField = 0;
    uint16_t LastModFileTime = 0;
    uint16_t LastModFileDate = 0;
    uint32_t CRC32 = 0;
    // 64-bit once the zip64 extra field has replaced the fields set to their maximum.
    int64_t CompressedSize = 0;
    int64_t UncompressedSize = 0;
    // The stored bytes as read; a NUL inside ends the name wherever it is used as text.
    std::string FileName;
    std::string ExtraField;

    TAbZipCompressionMethod CompressionMethod() const {
        return static_cast<TAbZipCompressionMethod>(CompressionMethodField & 0xFF);
    }
    bool IsEncrypted() const { return (GeneralPurposeBitFlag & Ab_FlagEncrypted) != 0; }
    bool DataDescriptor() const {
        return CompressionMethod() == cmDeflated && (GeneralPurposeBitFlag & 8) != 0;
    }
    TAbZipDeflationOption DeflationOption() const;
    TAbZipDictionarySize DictionarySize() const;
    uint8_t ShannonFanoTreeCount() const;
    double CompressionRatio() const;
    bool IsValid() const { return Signature == ExpectedSignature; }

protected:
    // Both headers hold the same run of fields, from the version needed to extract to the
    // lengths of the name and the extra field; p is where that run starts in the record.
    void LoadSharedFields(const uint8_t* p, uint16_t& nameLength, uint16_t& extraLength);
    // Replaces the fields set to their maximum by the zip64 extra field's values, which
    // stand in this order and only for those fields; offset and disk are null in a local
    // header. A field too short for them raises.
    void ApplyZip64(int64_t* offset, uint32_t* disk);
};

// The data of the first extra field with this id; false when there is none.
bool AbFindExtraField(const std::string& extra, uint16_t id, const uint8_t*& data, uint16_t& size);

class TAbZipLocalFileHeader : public TAbZipFileHeader {
public:
    TAbZipLocalFileHeader() { ExpectedSignature = Ab_ZipLocalFileHeaderSignature; }
    void LoadFromStream(TStream& stream);
};

class TAbZipDirectoryFileHeader : public TAbZipFileHeader {
public:
    TAbZipDirectoryFileHeader() { ExpectedSignature = Ab_ZipCentralDirectoryFileHeaderSignature; }
    void LoadFromStream(TStream& stream);

    uint16_t VersionMadeBy = 0;
    uint32_t DiskNumberStart = 0;
    uint16_t InternalFileAttributes = 0;
    uint32_t ExternalFileAttributes = 0;
    int64_t RelativeOffset = 0;
    std::string FileComment;
};

// The end of central directory record.
class TAbZipDirectoryFileFooter {
public:
    void LoadFromStream(TStream& stream);
    std::string ZipFileComment() const { return Comment.substr(0, Comment.find('\0')); }

    uint32_t ExpectedSignature = Ab_ZipEndCentralDirectorySignature;
    uint32_t Signature = 0;
    uint16_t DiskNumber = 0;
    uint16_t StartDiskNumber = 0;
    uint16_t EntriesOnDisk = 0;
    uint16_t TotalEntries = 0;
    uint32_t DirectorySize = 0;
    int32_t DirectoryOffset = 0;
    std::string Comment;
    // The values in full: the end record's, or the zip64 record's where it defers to it.
    uint64_t EntriesOnDisk64 = 0;
    uint64_t TotalEntries64 = 0;
    uint64_t DirectorySize64 = 0;
    uint64_t DirectoryOffset64 = 0;

    // Any field at its maximum: the zip64 record holds the real value.
    bool DefersToZip64() const {
        return DiskNumber == 0xFFFF || StartDiskNumber == 0xFFFF || EntriesOnDisk == 0xFFFF ||
               TotalEntries == 0xFFFF || DirectorySize == 0xFFFFFFFF ||
               uint32_t(DirectoryOffset) == 0xFFFFFFFF;
    }
};

// The zip64 end of central directory record: the 64-bit values of the end record.
struct TAbZip64EndRecord {
    uint64_t RecordSize = 0;
    uint16_t VersionMadeBy = 0;
    uint16_t VersionNeeded = 0;
    uint32_t DiskNumber = 0;
    uint32_t StartDiskNumber = 0;
    uint64_t EntriesOnDisk = 0;
    uint64_t TotalEntries = 0;
    uint64_t DirectorySize = 0;
    uint64_t DirectoryOffset = 0;
    // Reads the fixed part (56 bytes); false when the signature is not there.
    bool Load(TStream& stream);
};

// The locator in front of the end record: where the zip64 record is.
struct TAbZip64Locator {
    uint32_t RecordDisk = 0;
    uint64_t RecordOffset = 0;
    uint32_t TotalDisks = 0;
    bool Load(TStream& stream);
};
constexpr int32_t Ab_Zip64LocatorSize = 20;
constexpr int32_t Ab_Zip64EndSize = 56;

// CRC-32 and sizes that follow an entry's data when bit 3 of its flags is set.
class TAbZipDataDescriptor {
public:
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
};

inline uint64_t AbGetLE64(const uint8_t* p) {
    return uint64_t(AbGetLE32(p)) | uint64_t(AbGetLE32(p + 4)) << 32;
}

// Position of the end record, the stream left on it; -1 when there is none.
int64_t FindCentralDirectoryTail(TStream& stream);
TAbArchiveType VerifyZip(TStream& stream);
TAbArchiveType VerifySelfExtracting(TStream& stream);
TAbArchiveType AbDetermineArcType(const std::string& fileName, TAbArchiveType archiveType);
