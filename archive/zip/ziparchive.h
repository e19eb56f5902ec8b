// The zip archive: its items read from the central directory, and the volumes of a
// spanned set.
#pragma once

#include "archive/base/hostservices.h"
#include "archive/model/archivemodel.h"
#include "archive/zip/entrynames.h"
#include "archive/zip/zipformat.h"

#include <memory>
#include <string>

class TAbZipItem : public TAbArchiveItem {
public:
    TAbZipItem() : ItemInfo(std::make_unique<TAbZipDirectoryFileHeader>()) {}

    void LoadFromStream(TStream& stream);

    int64_t GetCompressedSize() const override { return ItemInfo->CompressedSize; }
    uint32_t GetCRC32() const override { return ItemInfo->CRC32; }
    uint32_t GetExternalFileAttributes() const override { return ItemInfo->ExternalFileAttributes; }
    std::string GetFileName() const override { return convertedName_; }
    bool GetIsEncrypted() const override { return ItemInfo->IsEncrypted(); }
    uint16_t GetLastModFileDate() const override { return ItemInfo->LastModFileDate; }
    uint16_t GetLastModFileTime() const override { return ItemInfo->LastModFileTime; }
    int64_t GetUncompressedSize() const override { return ItemInfo->UncompressedSize; }
    void SetCompressedSize(int64_t v) override { ItemInfo->CompressedSize = v; }
    void SetCRC32(uint32_t v) override { ItemInfo->CRC32 = v; }
    void SetExternalFileAttributes(uint32_t v) override { ItemInfo->ExternalFileAttributes = v; }
    void SetFileName(const std::string& v) override;
    void SetLastModFileDate(uint16_t v) override { ItemInfo->LastModFileDate = v; }
    void SetLastModFileTime(uint16_t v) override { ItemInfo->LastModFileTime = v; }
    void SetUncompressedSize(int64_t v) override { ItemInfo->UncompressedSize = v; }

    TAbZipCompressionMethod CompressionMethod() const { return ItemInfo->CompressionMethod(); }
    double CompressionRatio() const { return ItemInfo->CompressionRatio(); }
    TAbZipDeflationOption DeflationOption() const { return ItemInfo->DeflationOption(); }
    TAbZipDictionarySize DictionarySize() const { return ItemInfo->DictionarySize(); }
    uint16_t GeneralPurposeBitFlag() const { return ItemInfo->GeneralPurposeBitFlag; }
    uint32_t DiskNumberStart() const { return ItemInfo->DiskNumberStart; }
    const std::string& ExtraField() const { return ItemInfo->ExtraField; }
    const std::string& FileComment() const { return ItemInfo->FileComment; }
    // The comment as UTF-8, by the rule of the names.
    std::string Comment() const;
    // Which record gave the name, and the code page for names without a Unicode record.
    TAbNameRecord NameRecord() const { return nameRecord_; }
    // The modification time in UTC from the NTFS (0x000a) or extended timestamp (0x5455)
    // extra field; false when neither holds one, and the DOS field is all there is.
    bool ExactModTime(int64_t& seconds, uint32_t& nanoseconds) const;
    int NameCodePage = 437;
    uint16_t InternalFileAttributes() const { return ItemInfo->InternalFileAttributes; }
    int64_t RelativeOffset() const { return ItemInfo->RelativeOffset; }
    uint8_t ShannonFanoTreeCount() const { return ItemInfo->ShannonFanoTreeCount(); }
    uint16_t VersionMadeBy() const { return ItemInfo->VersionMadeBy; }
    uint16_t VersionNeededToExtract() const { return ItemInfo->VersionNeededToExtract; }

    std::unique_ptr<TAbZipDirectoryFileHeader> ItemInfo;

private:
    void ConvertName();
    std::string convertedName_;
    TAbNameRecord nameRecord_ = nrCodePage;
};

// The archive and the item an extraction helper is called with, in their zip forms; anything
// else raises the class library's invalid cast.
class TAbZipArchive;
TAbZipArchive& AbAsZipArchive(TObject* sender);
TAbZipItem& AbAsZipItem(TAbArchiveItem* item);

class TAbZipArchive : public TAbArchive {
public:
    TAbZipArchive(const std::string& fileName, uint16_t mode);
    ~TAbZipArchive() override;

    TAbZipItem* Items(int index) const { return static_cast<TAbZipItem*>(Item(index)); }
    std::string ZipFileComment() const { return Footer->ZipFileComment(); }
    int64_t FindCDTail() { return FindCentralDirectoryTail(*Stream); }

    void DoSpanningMediaRequest(TObject* sender, int32_t imageNumber, std::string& imageName,
                                bool& abort) override;
    void DoRequestImage(TAbSpanMode mode, int32_t imageNumber, std::string& imageName, bool& abort);
    virtual void DoRequestNthDisk(uint8_t diskNumber, bool& abort);
    virtual void DoRequestLastDisk(bool& abort);
    // Puts volume imageNumber (-1: the set's last) in place of the archive's stream.
    void DoRequestNthImage(int32_t imageNumber, bool& abort);
    // Brings the volume that holds disk into place, when the set has more than one.
    void SelectDisk(uint32_t disk, bool evenInPlainMode);

    uint16_t CurrentDisk = 0xFFFF;
    bool DriveIsRemovable = false;
    std::unique_ptr<TAbZipDirectoryFileFooter> Footer;
    bool IsExecutable = false;
    std::string Password;
    // The code page of names and comments that carry no Unicode record and are not UTF-8.
    int NameCodePage = 437;
    uint8_t PasswordRetries = 3;
    int32_t StubSize = 0;
    bool AutoGen = false;
    // Added to every recorded offset: the bytes in front of an archive whose offsets do not
    // count them.
    int64_t DataOffset = 0;
    // Where the entry's local header is: shifted by DataOffset, or where the directory says
    // when only the unshifted place holds one (the bytes between were not in front of the
    // archive but after some entry's data).
    int64_t LocalHeaderPosition(const TAbZipItem& item);

    TAbArchiveItemExtractEvent ExtractHelper;
    TAbArchiveItemExtractToStreamEvent ExtractToStreamHelper;
    TAbArchiveItemTestEvent TestHelper;
    TAbNeedPasswordEvent OnNeedPassword;
    TAbRequestDiskEvent OnRequestLastDisk;
    TAbRequestNthDiskEvent OnRequestNthDisk;
    // Asked for a volume when no request event answers; without it the request is cancelled.
    TAbVolumePrompt VolumePrompt;

protected:
    void ExtractItemAt(int index, const std::string& newName) override;
    void ExtractItemToStreamAt(int index, TStream* stream) override;
    void LoadArchive() override;
    void TestItemAt(int index) override;

private:
    // A volume request put to VolumePrompt; true for OK.
    bool AskForVolume(const std::string& text, const std::string& caption) const {
        return VolumePrompt && VolumePrompt(text, caption);
    }
    TAbSpanStream* NewVolumeStream(const std::string& name, TAbMediaType mediaType);
    bool SignatureAt(int64_t position, uint32_t signature);
    void ReplaceStream(const std::string& name, int32_t spanNumber, TAbMediaType mediaType);
    // Loading: the end record's position (-1 when the request for the set's last volume was
    // cancelled), then the end record itself, which sets the archive up as one file or a set;
    // where the directory starts and ends; and its entries.
    int64_t FindEndRecord();
    void ReadEndRecord(int64_t tailPosition);
    // The zip64 end record, when a locator stands before the end record: its values replace
    // the end record's. Raises when it points outside the file or contradicts the end record.
    void ReadZip64EndRecord(int64_t tailPosition);
    // Where the zip64 end record is; -1 when there is none.
    int64_t zip64RecordAt_ = -1;
    void LocateDirectory(int64_t tailPosition, int64_t& directoryAt, int64_t& directoryEnd);
    void ReadDirectory(int64_t directoryAt, int64_t directoryEnd);
    std::string VolumeName(int32_t imageNumber, const std::string& from) const;
    // The file that holds the end record: the last volume of a set.
    std::string lastVolumeName_;
};
