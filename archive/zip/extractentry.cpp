#include "archive/zip/extractentry.h"

#include "archive/base/errors.h"
#include "archive/base/hostservices.h"
#include "archive/base/messages.h"
#include "archive/codec/crc32.h"
#include "archive/codec/inflate.h"
#include "archive/codec/inflateerrors.h"
#include "archive/codec/legacy/legacydecoder.h"
#include "archive/codec/zipcrypt.h"
#include "archive/zip/bitbucket.h"
#include "archive/zip/entrysink.h"

#include "classlib/exceptions.h"
#include "classlib/filepaths.h"
#include "classlib/fileservices.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

// ---- Temporary file ----

TAbTempFileStream::TAbTempFileStream(const std::string& folder, bool deleteOnFree)
    : THandleStream(InvalidHandle), deleteOnFree_(deleteOnFree) {
    uint32_t code = FileServices::CreateTempFile(
        folder.empty() ? FileServices::TempFolder() : folder, "VMS", name_, handle_);
    if (code != 0)
        throw EFOpenError("Cannot open file \"" + name_ + "\". " + SysErrorMessage(code));
}

TAbTempFileStream::~TAbTempFileStream() {
    FileServices::CloseFile(handle_);
    if (deleteOnFree_) FileServices::EraseFile(name_);
}

int32_t TAbTempFileStream::Read(void* buffer, int32_t count) {
    const int32_t n = THandleStream::Read(buffer, count);
    position_ += n;
    return n;
}

int32_t TAbTempFileStream::Write(const void* buffer, int32_t count) {
    const int32_t n = THandleStream::Write(buffer, count);
    position_ += n;
    return n;
}

int64_t TAbTempFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == soCurrent && offset == 0) return position_;
    const int64_t at = THandleStream::Seek(offset, origin);
    if (at >= 0) position_ = at;
    return at;
}

// ---- Helpers ----

static TAbZipArchive& AsZipArchive(TObject* sender) {
    auto* zip = dynamic_cast<TAbZipArchive*>(sender);
    if (!zip) throw EInvalidCast("Invalid class typecast");
    return *zip;
}

static TAbZipItem& AsZipItem(TAbArchiveItem* item) {
    auto* zipItem = dynamic_cast<TAbZipItem*>(item);
    if (!zipItem) throw EInvalidCast("Invalid class typecast");
    return *zipItem;
}

static void CheckVersion(const TAbZipItem& item) {
    if ((item.VersionNeededToExtract() & 0xFF) > 21) throw EAbZipVersion();
}

// Asks the archive's password event for another password; a non-empty answer is kept for the
// entries that follow.
static std::string AskForPassword(TAbZipArchive& zip) {
    if (!zip.OnNeedPassword) return zip.Password;
    std::string answer = zip.Password;
    zip.OnNeedPassword(&zip, answer);
    if (!answer.empty()) zip.Password = answer;
    return answer;
}

// The password dialogue of a stored or deflated entry: attempt decides whether a password
// opens the entry.
static void TryPasswords(TAbZipArchive& zip, bool triesLastAnswer,
                         const std::function<bool(const std::string&)>& attempt) {
    TAbPasswordRules rules;
    rules.TriesLastAnswer = triesLastAnswer;
    AbTryPasswords(
        zip.Password, zip.PasswordRetries, rules, [&zip] { return AskForPassword(zip); }, attempt);
}

// ---- Methods ----

// A decrypting stream whose header has verified: the password held, then up to
// PasswordRetries answers.
static std::unique_ptr<TAbDfDecryptStream> OpenDecryptStream(TAbZipArchive& zip,
                                                             uint32_t checkValue) {
    std::unique_ptr<TAbDfDecryptStream> stream;
    TryPasswords(zip, true, [&](const std::string& password) {
        stream = std::make_unique<TAbDfDecryptStream>(zip.Stream, checkValue, password);
        return stream->IsValid();
    });
    return stream;
}

static uint32_t UnzipStored(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                            uint32_t checkValue) {
    const int64_t total = item.GetUncompressedSize();
    int64_t done = 0, remaining = total;
    int lastPercent = 0;
    uint32_t crc = 0xFFFFFFFF;
    bool abort = false;
    uint8_t buffer[1024];
    std::unique_ptr<TStream> decrypt;
    try {
        TStream* source = zip.Stream;
        if (item.GetIsEncrypted()) {
            decrypt = OpenDecryptStream(zip, checkValue);
            source = decrypt.get();
        }
        const bool encrypted = decrypt != nullptr;
        auto request = [&] {
            return source->Read(buffer, int32_t(std::min<int64_t>(remaining, sizeof buffer)));
        };
        int32_t n = request();
        while (n > 0 && (encrypted || done < total) && !abort) {
            done += n;
            remaining -= n;
            int percent = int(std::nearbyint(double(done) * 100.0 / double(total)));
            if (percent != lastPercent) {
                zip.DoProgress(uint8_t(percent), abort);
                lastPercent = percent;
            }
            AbUpdateCRCBuffer(crc, buffer, n);
            out.WriteBuffer(buffer, n);
            n = request();
        }
    } catch (const EAbUserAbort&) {
        abort = true;
    }
    if (lastPercent < 100) {
        bool ignored = false;
        zip.DoProgress(100, ignored);
    }
    if (abort) throw EAbUserAbort();
    return ~crc;
}

static uint32_t UnzipDeflated(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                              uint32_t checkValue);
static uint32_t UnzipLegacy(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                            uint32_t checkValue);

// ---- Entry to stream ----

// Decodes the entry into out, no further than its declared size, and checks its size and CRC;
// any failure raises.
static void UnzipEntry(TAbZipArchive& zip, TAbZipItem& item, TStream& dest) {
    TAbZipLocalFileHeader local;
    CheckVersion(item);
    if (zip.Spanned) zip.SelectDisk(item.DiskNumberStart(), false);
    zip.Stream->Seek(zip.LocalHeaderPosition(item), soBeginning);
    local.LoadFromStream(*zip.Stream);

    const uint32_t checkValue = (local.GeneralPurposeBitFlag & Ab_FlagDataDescriptor)
                                    ? uint32_t(local.LastModFileTime) << 16
                                    : item.GetCRC32();
    TAbEntrySink out(dest, item.GetUncompressedSize(), item.GetFileName());
    uint32_t crc;
    switch (local.CompressionMethod()) {
    case cmStored: crc = UnzipStored(zip, item, out, checkValue); break;
    case cmDeflated:
    case cmEnhancedDeflated: crc = UnzipDeflated(zip, item, out, checkValue); break;
    default: crc = UnzipLegacy(zip, item, out, checkValue); break;
    }
    out.CheckComplete();
    if (crc != item.GetCRC32()) throw EAbZipBadCRC();
}

void AbUnzipToStream(TObject* Sender, TAbArchiveItem* Item, TStream* OutStream) {
    TAbZipArchive& zip = AsZipArchive(Sender);
    TAbZipItem& item = AsZipItem(Item);
    if (!OutStream) throw EAbBadStream();
    UnzipEntry(zip, item, *OutStream);
}

// ---- Entry to file ----

uint32_t AbZipFileAttributes(const TAbZipItem& item) {
    const uint32_t external = item.GetExternalFileAttributes();
    switch (item.VersionMadeBy() >> 8) {
    case hosDOS:
    case 10: // Windows NTFS
    case 11: // VFAT
    case 14: // VFAT of later writers
        return external & (FileServices::faReadOnly | FileServices::faHidden |
                           FileServices::faSysFile | FileServices::faArchive);
    case 3:    // Unix
    case 19: { // Darwin
        const uint32_t mode = external >> 16;
        return mode != 0 && (mode & 0222) == 0 ? FileServices::faReadOnly : 0;
    }
    default: return 0;
    }
}

// The finished temporary file in place of the destination. A read-only destination left by an
// earlier extraction refuses to be replaced on Windows: it gives way for a second try, and
// keeps its attribute when that fails too.
static bool PutInPlace(const std::string& temp, const std::string& dest) {
    if (AbReplaceFile(temp, dest)) return true;
    const uint32_t attributes = FileServices::GetAttributes(dest);
    if (attributes == FileServices::faInvalid || !(attributes & FileServices::faReadOnly))
        return false;
    FileServices::SetAttributes(dest, attributes & ~FileServices::faReadOnly);
    if (AbReplaceFile(temp, dest)) return true;
    FileServices::SetAttributes(dest, attributes);
    return false;
}

static std::string FormatMoveError(const std::string& from, const std::string& to) {
    std::string text = AbMoveFileErrorS;
    text.replace(text.find("%s"), 2, from);
    text.replace(text.find("%s", text.find(from) + from.size()), 2, to);
    return text;
}

namespace {

// The files of one entry on their way: the temporary file until it becomes the destination,
// then the destination until its attributes are set. What is still held when the guard goes
// is removed, so a failed entry leaves neither behind.
struct TAbEntryFilesGuard {
    ~TAbEntryFilesGuard() {
        if (!Temp.empty()) FileServices::EraseFile(Temp);
        if (!Placed.empty()) FileServices::EraseFile(Placed);
    }
    std::string Temp;
    std::string Placed;
};

} // namespace

// The temporary file of an entry beside its destination. When it cannot be made, its folder
// may have gone since an earlier entry found it: the folder is looked for (and made) again,
// once.
static std::unique_ptr<TAbTempFileStream> CreateTempBeside(TAbZipArchive& zip,
                                                           const std::string& name) {
    const std::string folder = name.substr(0, name.find_last_of("\\/:") + 1);
    const std::string known = AbOutputFolder(name);
    try {
        return std::make_unique<TAbTempFileStream>(folder, false);
    } catch (const EFOpenError&) {
        if (known.empty() || !zip.KnownFolders.erase(known)) throw;
    }
    AbConfirmFolder(known, zip.ExtractOptions, &zip.KnownFolders);
    return std::make_unique<TAbTempFileStream>(folder, false);
}

void AbUnzip(TObject* Sender, TAbArchiveItem* Item, const std::string& UseName) {
    TAbZipArchive& zip = AsZipArchive(Sender);
    std::string name = UseName;
    if (!AbConfirmPath(zip.BaseDirectory(), name, zip.ExtractOptions, zip.OnConfirmOverwrite,
                       &zip.KnownFolders))
        return;
    TAbEntryFilesGuard files;
    {
        // The temporary file sits beside its destination, so that it becomes the destination
        // by a rename instead of a copy; until then the destination is not touched. Its date
        // is set before it is closed, and a rename keeps it.
        std::unique_ptr<TAbTempFileStream> temp = CreateTempBeside(zip, name);
        files.Temp = temp->TempFileName();
        AbUnzipToStream(Sender, Item, temp.get());
        FileServices::SetLastWriteDosOf(temp->Handle(), uint32_t(Item->GetLastModFileDate()) << 16 |
                                                            Item->GetLastModFileTime());
    }
    if (!PutInPlace(files.Temp, name)) throw EAbException(FormatMoveError(files.Temp, name));
    files.Temp.clear();
    files.Placed = name;
    FileServices::SetNewFileAttributes(name, AbZipFileAttributes(AsZipItem(Item)));
    files.Placed.clear();
}

// ---- Entry test ----

static std::string UpToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

void AbTestZipItem(TObject* Sender, TAbArchiveItem* Item) {
    TAbZipArchive& zip = AsZipArchive(Sender);
    TAbZipItem& item = AsZipItem(Item);
    CheckVersion(item);
    if (zip.Spanned) zip.SelectDisk(item.DiskNumberStart(), true);
    TAbBitBucketStream bitBucket;
    TAbZipLocalFileHeader local;
    const int64_t at = zip.LocalHeaderPosition(item);
    zip.Stream->Seek(at, soBeginning);
    local.LoadFromStream(*zip.Stream);
    zip.Stream->Seek(at, soBeginning);

    // Extra fields legitimately differ between the two headers, and with a data descriptor
    // the local CRC and sizes are zero: neither is a fault. Some writers set the descriptor
    // bit in one header only.
    const TAbZipDirectoryFileHeader& dir = *item.ItemInfo;
    bool same = local.VersionNeededToExtract == dir.VersionNeededToExtract &&
                (local.GeneralPurposeBitFlag | 8) == (dir.GeneralPurposeBitFlag | 8) &&
                local.CompressionMethodField == dir.CompressionMethodField &&
                local.LastModFileTime == dir.LastModFileTime &&
                local.LastModFileDate == dir.LastModFileDate;
    if (same && !(local.GeneralPurposeBitFlag & Ab_FlagDataDescriptor))
        same = local.CRC32 == dir.CRC32 && local.CompressedSize == dir.CompressedSize &&
               local.UncompressedSize == dir.UncompressedSize;
    if (same) same = UpToNul(local.FileName) == UpToNul(dir.FileName);
    if (!same) throw EAbZipInvalidLFH();
    UnzipEntry(zip, item, bitBucket);
}

// ---- Compressed methods ----

static uint32_t UnzipDeflated(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                              uint32_t checkValue) {
    TAbDeflateHelper helper;
    uint32_t options = helper.Options();
    if (item.CompressionMethod() == cmEnhancedDeflated) options |= dfc_UseDeflate64;
    helper.dhSetOptions(options);
    helper.InputSize = item.GetCompressedSize();
    helper.ExpectedSize = item.GetUncompressedSize();
    // The inflater ends quietly when its progress is aborted: the abort is remembered here
    // and fails the entry.
    bool aborted = false;
    helper.dhSetOnProgressStep([&zip, &aborted](int32_t percent) {
        try {
            zip.DoInflateProgress(percent);
        } catch (const EAbAbortProgress&) {
            aborted = true;
            throw;
        }
    });
    auto finished = [&aborted](uint32_t crc) {
        if (aborted) throw EAbUserAbort();
        return crc;
    };
    if (!item.GetIsEncrypted()) return finished(Inflate(zip.Stream, &out, &helper));

    helper.dhSetCheckValue(checkValue);
    uint32_t crc = 0;
    TryPasswords(zip, false, [&](const std::string& password) {
        helper.dhSetPassphrase(password);
        try {
            crc = Inflate(zip.Stream, &out, &helper);
            return true;
        } catch (const EAbInflatePasswordError&) {
            return false;
        }
    });
    return finished(crc);
}

static uint32_t UnzipLegacy(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                            uint32_t checkValue) {
    std::unique_ptr<TAbZDecoder> decoder;
    if (item.GetIsEncrypted()) {
        decoder = std::make_unique<TAbZDecoder>(zip.Password, zip.Stream, checkValue, true);
        decoder->OnNeedPassword = [&zip](TAbZDecoder&, std::string& password) {
            std::string answer = zip.Password;
            if (zip.OnNeedPassword) zip.OnNeedPassword(&zip, answer);
            password = answer;
        };
        decoder->Retries = zip.PasswordRetries;
    }
    TAbUnzipHelper helper(zip.Stream, decoder.get(), &out);
    helper.SetEntry(uint8_t(item.CompressionMethod()), item.GeneralPurposeBitFlag(),
                    item.GetCompressedSize(), item.GetUncompressedSize());
    helper.OnProgress = [&zip](uint8_t percent, bool& abort) { zip.DoProgress(percent, abort); };
    if (zip.Spanned) {
        helper.Spanned = true;
        helper.ArchiveName = zip.ArchiveName;
        helper.CurrentDisk = zip.CurrentDisk;
        helper.OnRequestNthImage = [&zip](int32_t disk, TStream*& stream, bool& abort) {
            zip.CurrentDisk = uint16_t(disk);
            zip.DoRequestNthImage(disk, abort);
            stream = zip.Stream;
        };
    }
    return helper.Execute();
}
