#include "archive/zip/ziparchive.h"

#include "archive/base/errors.h"
#include "archive/base/hostservices.h"
#include "archive/base/messages.h"

#include "classlib/exceptions.h"
#include "classlib/fileservices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// ---- TAbZipItem ----

void TAbZipItem::ConvertName() {
    convertedName_ =
        AbDecodeEntryText(ItemInfo->FileName, ItemInfo->ExtraField, Ab_UnicodePathField,
                          ItemInfo->GeneralPurposeBitFlag, NameCodePage, nameRecord_);
    DiskFileName = convertedName_;
    AbUnfixName(DiskFileName);
}

std::string TAbZipItem::Comment() const {
    TAbNameRecord record;
    return AbDecodeEntryText(ItemInfo->FileComment, ItemInfo->ExtraField, Ab_UnicodeCommentField,
                             ItemInfo->GeneralPurposeBitFlag, NameCodePage, record);
}

bool TAbZipItem::ExactModTime(int64_t& seconds, uint32_t& nanoseconds) const {
    const uint8_t* p = nullptr;
    uint16_t size = 0;
    // NTFS: 4 reserved bytes, then tagged attributes; tag 1 holds the modification,
    // access and creation times in 100-nanosecond steps since 1601.
    if (AbFindExtraField(ItemInfo->ExtraField, 0x000A, p, size)) {
        for (uint32_t at = 4; at + 4 <= size;) {
            const uint16_t tag = AbGetLE16(p + at), length = AbGetLE16(p + at + 2);
            if (tag == 1 && length >= 24 && at + 4 + 8 <= size) {
                const uint64_t ticks = AbGetLE64(p + at + 4);
                if (ticks == 0) break;
                seconds = int64_t(ticks / 10000000u) - 11644473600LL;
                nanoseconds = uint32_t(ticks % 10000000u) * 100u;
                return true;
            }
            at += 4u + length;
        }
    }
    // Extended timestamp: flags, then the modification time (bit 0) in seconds since 1970.
    if (AbFindExtraField(ItemInfo->ExtraField, 0x5455, p, size) && size >= 5 && (p[0] & 1)) {
        seconds = int32_t(AbGetLE32(p + 1));
        nanoseconds = 0;
        return true;
    }
    return false;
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
    ReadEndRecord(tailPosition);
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

void TAbZipArchive::ReadEndRecord(int64_t tailPosition) {
    Footer->LoadFromStream(*Stream);
    {
        // The records stand in the volume that holds the end record.
        const bool saved = SpanStream ? SpanStream->IgnoreSpanning : false;
        if (SpanStream) SpanStream->IgnoreSpanning = true;
        try {
            ReadZip64EndRecord(tailPosition);
        } catch (...) {
            if (SpanStream) SpanStream->IgnoreSpanning = saved;
            throw;
        }
        if (SpanStream) SpanStream->IgnoreSpanning = saved;
    }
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

void TAbZipArchive::ReadZip64EndRecord(int64_t tailPosition) {
    zip64RecordAt_ = -1;
    TAbZipDirectoryFileFooter& f = *Footer;
    const int64_t locatorAt = tailPosition - Ab_Zip64LocatorSize;
    TAbZip64Locator locator;
    const bool hasLocator = locatorAt >= 0 && Stream->Seek(locatorAt, soBeginning) == locatorAt &&
                            locator.Load(*Stream);
    // Entry counts at their maximum may be true counts; an offset or a size cannot be.
    const bool needed = f.DirectorySize == 0xFFFFFFFF || uint32_t(f.DirectoryOffset) == 0xFFFFFFFF;
    // A record the end record does not need is taken only when it is sound: the bytes that
    // look like a locator may be the end of a name.
    auto refuse = [&](const char* why) {
        if (needed || f.DefersToZip64())
            throw EAbZipBadRecord(std::string("Invalid zip64 archive: ") + why);
        Stream->Seek(tailPosition, soBeginning);
    };
    if (!hasLocator) {
        if (needed)
            throw EAbZipBadRecord("Invalid zip64 archive: the zip64 end record locator is missing");
        Stream->Seek(tailPosition, soBeginning);
        return;
    }
    // The record stands before its locator; bytes put in front of the archive shift it
    // as they shift every offset, so it is also looked for right before the locator.
    int64_t recordAt = -1;
    TAbZip64EndRecord record;
    if (locator.RecordOffset < uint64_t(locatorAt)) {
        const int64_t at = int64_t(locator.RecordOffset);
        if (Stream->Seek(at, soBeginning) == at && record.Load(*Stream)) recordAt = at;
    }
    if (recordAt < 0 && locatorAt >= Ab_Zip64EndSize) {
        const int64_t at = locatorAt - Ab_Zip64EndSize;
        if (Stream->Seek(at, soBeginning) == at && record.Load(*Stream)) recordAt = at;
    }
    if (recordAt < 0)
        return refuse("the locator points to no zip64 end of central directory record");
    // Taken or not, the record ends the directory.
    zip64RecordAt_ = recordAt;
    if (record.RecordSize < Ab_Zip64EndSize - 12 ||
        record.RecordSize > uint64_t(locatorAt - recordAt - 12))
        return refuse("the zip64 end record's size is wrong");

    // A field of the end record not at its maximum must agree with the zip64 value, at
    // least in the bits it holds.
    auto agrees = [](uint64_t full, uint64_t field, uint64_t max) {
        return field == max || field == (full & max);
    };
    if (!agrees(record.DiskNumber, f.DiskNumber, 0xFFFF) ||
        !agrees(record.StartDiskNumber, f.StartDiskNumber, 0xFFFF) ||
        !agrees(record.EntriesOnDisk, f.EntriesOnDisk, 0xFFFF) ||
        !agrees(record.TotalEntries, f.TotalEntries, 0xFFFF) ||
        !agrees(record.DirectorySize, f.DirectorySize, 0xFFFFFFFF) ||
        !agrees(record.DirectoryOffset, uint32_t(f.DirectoryOffset), 0xFFFFFFFF))
        return refuse("the zip64 end record contradicts the end of central directory record");
    if (record.DiskNumber >= 0xFFFF || record.StartDiskNumber > record.DiskNumber ||
        record.EntriesOnDisk > record.TotalEntries)
        return refuse("impossible disk numbers or entry counts");
    // Every entry takes at least a fixed header's 46 bytes of the directory, which lies
    // within the file (the volumes of a set each hold no more than this one can show).
    const bool oneFile = record.DiskNumber == 0;
    if (record.TotalEntries > record.DirectorySize / 46 ||
        (oneFile && record.DirectorySize > uint64_t(recordAt)))
        return refuse("the central directory it describes cannot be in the file");
    f.DiskNumber = uint16_t(record.DiskNumber);
    f.StartDiskNumber = uint16_t(record.StartDiskNumber);
    f.EntriesOnDisk64 = record.EntriesOnDisk;
    f.TotalEntries64 = record.TotalEntries;
    f.DirectorySize64 = record.DirectorySize;
    f.DirectoryOffset64 = record.DirectoryOffset;
    f.EntriesOnDisk = uint16_t(std::min<uint64_t>(record.EntriesOnDisk, 0xFFFF));
    f.TotalEntries = uint16_t(std::min<uint64_t>(record.TotalEntries, 0xFFFF));
    Stream->Seek(tailPosition, soBeginning);
}

void TAbZipArchive::LocateDirectory(int64_t tailPosition, int64_t& directoryAt,
                                    int64_t& directoryEnd) {
    directoryAt = int64_t(Footer->DirectoryOffset64);
    const int64_t size = int64_t(Footer->DirectorySize64);
    // The directory ends where the zip64 end record starts, if there is one.
    directoryEnd = zip64RecordAt_ >= 0 ? zip64RecordAt_ : tailPosition;
    // Bytes put in front of an archive (a stub, a prefix) shift every offset it records:
    // when the directory is not where the end record says but right before the end record,
    // all offsets are read with that shift.
    const int64_t expectedAt = directoryEnd - size;
    if (!Spanned && size > 0 && expectedAt >= 0 && expectedAt != directoryAt &&
        !SignatureAt(directoryAt, Ab_ZipCentralDirectoryFileHeaderSignature) &&
        SignatureAt(expectedAt, Ab_ZipCentralDirectoryFileHeaderSignature)) {
        DataOffset = expectedAt - directoryAt;
        directoryAt = expectedAt;
    }
    // A directory said to start past the end record cannot be read: the archive is damaged,
    // not empty.
    if (!Spanned && Footer->TotalEntries64 > 0 && directoryAt >= directoryEnd)
        throw EAbZipInvalid();
}

void TAbZipArchive::ReadDirectory(int64_t directoryAt, int64_t directoryEnd) {
    uint64_t i = 0;
    int64_t itemsStart = 0x7FFFFFFF;
    bool abort = false;
    Stream->Seek(directoryAt, soBeginning);
    auto position = [&] { return Stream->Position(); };
    while (position() < directoryEnd || CurrentDisk != Footer->DiskNumber) {
        if (Spanned && SpanStream && SpanStream->MediaType() == mtRemoveable &&
            ((CurrentDisk < Footer->DiskNumber && i == Footer->EntriesOnDisk64) ||
             position() == Stream->Size())) {
            CurrentDisk++;
            DoRequestNthImage(CurrentDisk, abort);
            if (abort) return;
        }
        auto item = std::make_unique<TAbZipItem>();
        item->NameCodePage = NameCodePage;
        item->LoadFromStream(*Stream);
        if (Spanned && SpanStream && SpanStream->MediaType() == mtLocal)
            CurrentDisk = static_cast<uint16_t>(SpanStream->SpanNumber());
        if (IsExecutable && item->RelativeOffset() + DataOffset < itemsStart)
            itemsStart = item->RelativeOffset() + DataOffset;
        AddItem(std::move(item));
        i++;
        // An end record that counts no entries still loads: progress then stays at 100.
        const uint64_t total = Footer->TotalEntries64;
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

void TAbZipArchive::SelectDisk(uint32_t disk, bool evenInPlainMode) {
    if (SpanStream && SpanStream->MediaType() == mtLocal)
        CurrentDisk = uint16_t(SpanStream->SpanNumber());
    if (disk == CurrentDisk) return;
    CurrentDisk = uint16_t(disk);
    if (!SpanStream) throw EAbZipBadSpanStream();
    if (SpanStream->IgnoreSpanning && !evenInPlainMode) return;
    bool abort = false;
    DoRequestNthImage(disk, abort);
    if (abort) throw EAbUserAbort();
    SpanStream->IgnoreSpanning = false;
}
