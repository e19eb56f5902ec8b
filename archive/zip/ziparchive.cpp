#include "archive/zip/ziparchive.h"

#include "archive/base/errors.h"
#include "archive/base/hostservices.h"
#include "archive/base/messages.h"

#include "classlib/exceptions.h"
#include "classlib/fileservices.h"

#include <cctype>
#include <cstdio>

// ---- TAbZipItem ----

std::string AbZipEntryName(const std::string& stored, uint16_t versionMadeBy, uint16_t flags) {
    std::string name = stored.substr(0, stored.find('\0'));
    if (name.empty()) return name;
    if (flags & Ab_FlagUtf8) return AbUtf8ToAnsi(name);
    if ((versionMadeBy >> 8) == hosDOS) return AbOemNameToAnsi(name);
    return name;
}

void TAbZipItem::ConvertName() {
    convertedName_ = AbZipEntryName(ItemInfo->FileName, ItemInfo->VersionMadeBy,
                                    ItemInfo->GeneralPurposeBitFlag);
    DiskFileName = convertedName_;
    AbUnfixName(DiskFileName);
}

void TAbZipItem::LoadFromStream(TStream& stream) {
    ItemInfo->LoadFromStream(stream);
    fileName_ = ItemInfo->FileName.substr(0, ItemInfo->FileName.find('\0'));
    ConvertName();
    Action = aaNone;
    Tagged = false;
}

void TAbZipItem::SetFileName(const std::string& v) {
    ItemInfo->FileName = v;
    fileName_ = v;
    ConvertName();
}

TAbZipItem& AbAsZipItem(TAbArchiveItem* item) {
    auto* zipItem = dynamic_cast<TAbZipItem*>(item);
    if (!zipItem) throw EInvalidCast("Invalid class typecast");
    return *zipItem;
}

// ---- TAbZipArchive ----

TAbZipArchive& AbAsZipArchive(TObject* sender) {
    auto* zip = dynamic_cast<TAbZipArchive*>(sender);
    if (!zip) throw EInvalidCast("Invalid class typecast");
    return *zip;
}

TAbZipArchive::TAbZipArchive(const std::string& fileName, uint16_t mode)
    : TAbArchive(fileName, mode), Footer(std::make_unique<TAbZipDirectoryFileFooter>()) {
    PasswordRetries = 3;
    SpanningThreshold = 0;
    CurrentDisk = 0xFFFF;
}

TAbZipArchive::~TAbZipArchive() {
    FreeItems();
}

void TAbZipArchive::ExtractItemAt(int index, const std::string& newName) {
    if (!ExtractHelper) throw EAbZipNoExtraction();
    ExtractHelper(this, Items(index), newName);
}

void TAbZipArchive::ExtractItemToStreamAt(int index, TStream* stream) {
    if (!ExtractToStreamHelper) throw EAbZipNoExtraction();
    ExtractToStreamHelper(this, Items(index), stream);
}

void TAbZipArchive::TestItemAt(int index) {
    if (!TestHelper) throw EAbZipNoExtraction();
    TestHelper(this, Items(index));
}

// A numbered volume of a split set: '.z01' to '.z99'.
static bool IsNumberedVolume(const std::string& name) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    return (name[dot + 1] == 'z' || name[dot + 1] == 'Z') && isdigit(uint8_t(name[dot + 2])) &&
           isdigit(uint8_t(name[dot + 3]));
}

void TAbZipArchive::LoadArchive() {
    if (Stream->Size() == 0) return;
    const int64_t tailPosition = FindEndRecord();
    if (tailPosition == -1) return;
    ReadEndRecord();
    int64_t directoryAt = 0, directoryEnd = 0;
    LocateDirectory(tailPosition, directoryAt, directoryEnd);
    ReadDirectory(directoryAt, directoryEnd);
}

int64_t TAbZipArchive::FindEndRecord() {
    Stream->Seek(0, soBeginning);
    uint8_t sig[4] = {0, 0, 0, 0};
    Stream->Read(sig, 4);
    const bool isZip = AbGetLE16(sig) == Ab_GeneralZipSignature;
    IsExecutable = AbGetLE16(sig) == Ab_WindowsExeSignature;
    if (SpanStream) DriveIsRemovable = AbDriveIsRemovable(ArchiveName);

    int64_t tailPosition;
    const uint32_t s = AbGetLE32(sig);
    if (s == Ab_ZipSpannedSetSignature || s == Ab_ZipPossiblySpannedSignature) {
        tailPosition = DriveIsRemovable ? -1 : FindCDTail();
    } else {
        tailPosition = FindCDTail();
        // A numbered volume of a split set holds no end record: the set's last file does.
        if (tailPosition == -1 && !IsNumberedVolume(ArchiveName)) throw EAbZipInvalid();
    }
    if (tailPosition == -1) {
        if (!isZip && !IsNumberedVolume(ArchiveName)) {
            Status = asInvalid;
            throw EAbZipInvalid();
        }
        bool abort = false;
        do {
            DoRequestNthImage(-1, abort);
            if (!abort) tailPosition = FindCDTail();
        } while (!abort && tailPosition == -1);
        if (abort) return -1;
        Spanned = true;
    }
    if (SpanStream) lastVolumeName_ = SpanStream->ImageName();
    return tailPosition;
}

void TAbZipArchive::ReadEndRecord() {
    Footer->LoadFromStream(*Stream);
    // Fields at their maximum defer to zip64 records, which this reader does not read.
    if (Footer->DiskNumber == 0xFFFF || Footer->StartDiskNumber == 0xFFFF ||
        Footer->EntriesOnDisk == 0xFFFF || Footer->TotalEntries == 0xFFFF ||
        Footer->DirectorySize == 0xFFFFFFFF || uint32_t(Footer->DirectoryOffset) == 0xFFFFFFFF)
        throw EAbZipVersion();
    CurrentDisk = Footer->DiskNumber;
    if (CurrentDisk > 0) Spanned = true;
    if (Spanned && !DriveIsRemovable) AutoGen = true;

    // A single file reads as a plain file; a set switches volumes as its reads cross them.
    if (SpanStream) {
        SpanStream->IgnoreSpanning = !Spanned;
        if (Spanned && SpanStream->MediaType() == mtLocal) SpanStream->SetSpanNumber(CurrentDisk);
        if (Spanned) SpanStream->LastSpan = Footer->DiskNumber;
    }
    if (Spanned && Footer->StartDiskNumber != CurrentDisk)
        SelectDisk(Footer->StartDiskNumber, true);
}

void TAbZipArchive::LocateDirectory(int64_t tailPosition, int64_t& directoryAt,
                                    int64_t& directoryEnd) {
    directoryAt = Footer->DirectoryOffset;
    // Bytes put in front of an archive (a stub, a prefix) shift every offset it records:
    // when the directory is not where the end record says but right before the end record,
    // all offsets are read with that shift.
    const int64_t expectedAt = tailPosition - int64_t(Footer->DirectorySize);
    if (!Spanned && Footer->DirectorySize > 0 && expectedAt >= 0 && expectedAt != directoryAt &&
        !SignatureAt(directoryAt, Ab_ZipCentralDirectoryFileHeaderSignature) &&
        SignatureAt(expectedAt, Ab_ZipCentralDirectoryFileHeaderSignature)) {
        DataOffset = expectedAt - directoryAt;
        directoryAt = expectedAt;
    }
    // A zip64 end record and its locator may stand between the directory and the end record.
    directoryEnd = tailPosition;
    if (!Spanned && tailPosition >= 20 &&
        SignatureAt(tailPosition - 20, Ab_Zip64LocatorSignature)) {
        uint8_t at[8];
        if (Stream->Seek(tailPosition - 12, soBeginning) == tailPosition - 12 &&
            Stream->Read(at, 8) == 8) {
            const int64_t record = int64_t(AbGetLE32(at)) + DataOffset;
            if (AbGetLE32(at + 4) == 0 && record >= directoryAt && record < tailPosition &&
                SignatureAt(record, Ab_Zip64EndSignature))
                directoryEnd = record;
        }
    }
    // A directory said to start past the end record cannot be read: the archive is damaged,
    // not empty.
    if (!Spanned && Footer->TotalEntries > 0 && directoryAt >= directoryEnd) throw EAbZipInvalid();
}

void TAbZipArchive::ReadDirectory(int64_t directoryAt, int64_t directoryEnd) {
    int i = 0;
    int64_t itemsStart = 0x7FFFFFFF;
    bool abort = false;
    Stream->Seek(directoryAt, soBeginning);
    auto position = [&] { return Stream->Position(); };
    while (position() < directoryEnd || CurrentDisk != Footer->DiskNumber) {
        if (Spanned && SpanStream && SpanStream->MediaType() == mtRemoveable &&
            ((CurrentDisk < Footer->DiskNumber && i == Footer->EntriesOnDisk) ||
             position() == Stream->Size())) {
            CurrentDisk++;
            DoRequestNthImage(CurrentDisk, abort);
            if (abort) return;
        }
        auto item = std::make_unique<TAbZipItem>();
        item->LoadFromStream(*Stream);
        if (Spanned && SpanStream && SpanStream->MediaType() == mtLocal)
            CurrentDisk = static_cast<uint16_t>(SpanStream->SpanNumber());
        if (IsExecutable && item->RelativeOffset() + DataOffset < itemsStart)
            itemsStart = item->RelativeOffset() + DataOffset;
        AddItem(std::move(item));
        i++;
        // An end record that counts no entries still loads: progress then stays at 100.
        const int total = Footer->TotalEntries;
        bool stop = false;
        DoArchiveProgress(static_cast<uint8_t>(total ? (i * 100) / total : 100), stop);
        if (stop) {
            Status = asInvalid;
            throw EAbUserAbort();
        }
    }
    bool ignored = false;
    DoArchiveProgress(100, ignored);
    if (IsExecutable) StubSize = static_cast<int32_t>(itemsStart);
    IsDirty = false;
}

int64_t TAbZipArchive::LocalHeaderPosition(const TAbZipItem& item) {
    const int64_t shifted = item.RelativeOffset() + DataOffset;
    if (DataOffset != 0 && !SignatureAt(shifted, Ab_ZipLocalFileHeaderSignature) &&
        SignatureAt(item.RelativeOffset(), Ab_ZipLocalFileHeaderSignature))
        return item.RelativeOffset();
    return shifted;
}

bool TAbZipArchive::SignatureAt(int64_t position, uint32_t signature) {
    if (position < 0 || Stream->Seek(position, soBeginning) != position) return false;
    uint8_t b[4];
    return Stream->Read(b, 4) == 4 && AbGetLE32(b) == signature;
}

// ---- Volumes ----

static std::string WithNumber(const std::string& format, int number) {
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), number);
    return text;
}

TAbSpanStream* TAbZipArchive::NewVolumeStream(const std::string& name, TAbMediaType mediaType) {
    auto* span = new TAbSpanStream(name, 0, mediaType, SpanningThreshold);
    if (Spanned) span->LastSpan = Footer->DiskNumber;
    span->OnRequestImage = [this](TObject* sender, int32_t n, std::string& image, bool& abort) {
        DoSpanningMediaRequest(sender, n, image, abort);
    };
    return span;
}

static std::string WithExtension(const std::string& name, const std::string& ext) {
    size_t dot = name.find_last_of('.');
    size_t slash = name.find_last_of("\\/:");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return name + ext;
    return name.substr(0, dot) + ext;
}

// The file of volume imageNumber, named after from; the last volume of a split set carries
// the archive's own extension rather than a number.
std::string TAbZipArchive::VolumeName(int32_t imageNumber, const std::string& from) const {
    if (imageNumber == Footer->DiskNumber && !lastVolumeName_.empty()) return lastVolumeName_;
    std::string name = from;
    AbIncFilename(name, static_cast<uint16_t>(imageNumber));
    return name;
}

void TAbZipArchive::DoSpanningMediaRequest(TObject*, int32_t imageNumber, std::string& imageName,
                                           bool& abort) {
    if (SpanStream && SpanStream->MediaType() == mtRemoveable)
        DoRequestNthDisk(static_cast<uint8_t>(imageNumber), abort);
    else
        DoRequestImage(smReading, imageNumber, imageName, abort);
}

void TAbZipArchive::DoRequestImage(TAbSpanMode mode, int32_t imageNumber, std::string& imageName,
                                   bool& abort) {
    if (OnRequestImage) {
        OnRequestImage(this, imageNumber, imageName, abort);
    } else if (AutoGen) {
        imageName = VolumeName(imageNumber, imageName);
        if (mode == smReading && !FileServices::FileExists(imageName))
            imageName = WithExtension(imageName, ".ZIP");
    } else if (mode == smReading) {
        abort = !AskForVolume(WithNumber(AbStrRes(AbImageNumRequest), imageNumber),
                              AbStrRes(AbImageRequest));
    }
}

void TAbZipArchive::DoRequestNthDisk(uint8_t diskNumber, bool& abort) {
    abort = false;
    if (OnRequestNthDisk)
        OnRequestNthDisk(this, diskNumber, abort);
    else
        abort = !AskForVolume(WithNumber(AbStrRes(AbDiskNumRequest), diskNumber),
                              AbStrRes(AbDiskRequest));
}

void TAbZipArchive::DoRequestLastDisk(bool& abort) {
    abort = false;
    if (OnRequestLastDisk)
        OnRequestLastDisk(this, abort);
    else
        abort = !AskForVolume(AbStrRes(AbLastDiskRequest), AbStrRes(AbDiskRequest));
}

// The volume in place of the current one: the same span stream reads the new file, so that
// the archive's stream never dangles when a volume cannot be opened.
void TAbZipArchive::ReplaceStream(const std::string& name, int32_t spanNumber,
                                  TAbMediaType mediaType) {
    if (SpanStream && SpanStream->MediaType() == mediaType) {
        SpanStream->SwitchTo(name, spanNumber);
        return;
    }
    TAbSpanStream* fresh = NewVolumeStream(name, mediaType);
    fresh->SetSpanNumber(spanNumber);
    if (OwnsStream) delete Stream;
    Stream = SpanStream = fresh;
    OwnsStream = true;
}

void TAbZipArchive::DoRequestNthImage(int32_t imageNumber, bool& abort) {
    abort = false;
    std::string name = ArchiveName;
    if (DriveIsRemovable) {
        if (imageNumber > -1) {
            DoRequestNthDisk(static_cast<uint8_t>(imageNumber + 1), abort);
            if (abort) throw EAbUserAbort();
        }
        ReplaceStream(name, imageNumber > -1 ? imageNumber : 0, mtRemoveable);
        if (CurrentDisk == 0xFFFF && FindCentralDirectoryTail(*Stream) == -1) {
            DoRequestLastDisk(abort);
            if (abort) throw EAbUserAbort();
        }
        return;
    }
    if (OnRequestImage) {
        OnRequestImage(this, imageNumber, name, abort);
        if (abort) throw EAbUserAbort();
        ReplaceStream(name, imageNumber > -1 ? imageNumber : 0, mtLocal);
        return;
    }
    if (imageNumber > -1) {
        name = VolumeName(imageNumber, name);
        if (!FileServices::FileExists(name)) throw EAbFileNotFound();
        ReplaceStream(name, imageNumber, mtLocal);
        return;
    }
    // Find the last file of the set: the numbered volumes in turn, then the one that
    // carries the archive's extension.
    AutoGen = true;
    for (int i = 1; i <= 99; i++) {
        AbIncFilename(name, static_cast<uint16_t>(i));
        std::string candidate = name;
        if (!FileServices::FileExists(candidate)) {
            candidate = WithExtension(name, ".zip");
            if (!FileServices::FileExists(candidate)) candidate = WithExtension(name, ".ZIP");
            if (!FileServices::FileExists(candidate)) throw EAbFileNotFound();
        }
        ReplaceStream(candidate, i, mtLocal);
        if (FindCentralDirectoryTail(*Stream) != -1) break;
        if (candidate != name) throw EAbFileNotFound();
        if (i == 99) throw EAbFileNotFound();
    }
    CurrentDisk = 0xFFFF;
}

void TAbZipArchive::SelectDisk(uint16_t disk, bool evenInPlainMode) {
    if (SpanStream && SpanStream->MediaType() == mtLocal)
        CurrentDisk = uint16_t(SpanStream->SpanNumber());
    if (disk == CurrentDisk) return;
    CurrentDisk = disk;
    if (!SpanStream) throw EAbZipBadSpanStream();
    if (SpanStream->IgnoreSpanning && !evenInPlainMode) return;
    bool abort = false;
    DoRequestNthImage(disk, abort);
    if (abort) throw EAbUserAbort();
    SpanStream->IgnoreSpanning = false;
}
