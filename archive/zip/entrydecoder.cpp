#include "archive/zip/entrydecoder.h"

#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/codec/bzip2/bzip2.h"
#include "archive/codec/crc32.h"
#include "archive/codec/inflate.h"
#include "archive/codec/inflateerrors.h"
#include "archive/codec/legacy/legacydecoder.h"
#include "archive/codec/lzma/lzma.h"
#include "archive/codec/zipcrypt.h"
#include "archive/zip/bitbucket.h"
#include "archive/zip/entrysink.h"
#include "archive/zip/volumesource.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// One entry, then the road its method takes, then the password dialogue the roads share.
static void UnzipEntry(TAbZipArchive& zip, TAbZipItem& item, TStream& dest);
static uint32_t UnzipStored(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                            uint32_t checkValue);
static uint32_t UnzipDeflated(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                              uint32_t checkValue);
static uint32_t UnzipLegacy(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                            uint32_t checkValue);
static uint32_t UnzipModern(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                            uint32_t checkValue);
static void TryPasswords(TAbZipArchive& zip, bool triesLastAnswer,
                         const std::function<bool(const std::string&)>& attempt);
static std::unique_ptr<TAbDfDecryptStream> OpenDecryptStream(TAbZipArchive& zip,
                                                             uint32_t checkValue);

void AbUnzipToStream(TObject* Sender, TAbArchiveItem* Item, TStream* OutStream) {
    TAbZipArchive& zip = AbAsZipArchive(Sender);
    TAbZipItem& item = AbAsZipItem(Item);
    if (!OutStream) throw EAbBadStream();
    UnzipEntry(zip, item, *OutStream);
}

// bzip2 and LZMA entries declare the version that brought their method (4.6, 6.3).
static void CheckVersion(const TAbZipItem& item) {
    // zip64 came with 4.5.
    const TAbZipCompressionMethod method = item.CompressionMethod();
    const int newest = method == cmBZip2 ? 46 : method == cmLZMA ? 63 : 45;
    if ((item.VersionNeededToExtract() & 0xFF) > newest) throw EAbZipVersion();
}

static std::string UpToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

void AbTestZipItem(TObject* Sender, TAbArchiveItem* Item) {
    TAbZipArchive& zip = AbAsZipArchive(Sender);
    TAbZipItem& item = AbAsZipItem(Item);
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
    // Writers that put zip64 fields raise the version of one header only (the local one,
    // where the sizes are not known yet).
    const uint8_t* zip64 = nullptr;
    uint16_t zip64Size = 0;
    const bool anyZip64 = AbFindExtraField(local.ExtraField, 0x0001, zip64, zip64Size) ||
                          AbFindExtraField(dir.ExtraField, 0x0001, zip64, zip64Size);
    bool same = (local.VersionNeededToExtract == dir.VersionNeededToExtract || anyZip64) &&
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

// ---- One entry ----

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
    case cmBZip2:
    case cmLZMA: crc = UnzipModern(zip, item, out, checkValue); break;
    default: crc = UnzipLegacy(zip, item, out, checkValue); break;
    }
    out.CheckComplete();
    if (crc != item.GetCRC32()) throw EAbZipBadCRC();
}

// ---- The roads ----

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

// The inflater's progress: the item's progress event, where an abort raises EAbAbortProgress.
static void DoInflateProgress(TAbArchive& archive, int32_t progress) {
    bool abort = false;
    archive.DoProgress(static_cast<uint8_t>(progress), abort);
    if (abort) throw EAbAbortProgress(AbStrRes(AbUserAbort));
}

static uint32_t UnzipDeflated(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                              uint32_t checkValue) {
    TAbDeflateHelper helper;
    uint32_t options = helper.Options();
    if (item.CompressionMethod() == cmEnhancedDeflated) options |= dfc_UseDeflate64;
    helper.dhSetOptions(options);
    helper.InputSize = item.GetCompressedSize();
    // Encrypted data begins with the decryption header, which the inflater does not read.
    helper.InputLimit = std::max<int64_t>(
        item.GetCompressedSize() - (item.GetIsEncrypted() ? AbZipHeaderSize : 0), 0);
    helper.ExpectedSize = item.GetUncompressedSize();
    // The inflater ends quietly when its progress is aborted: the abort is remembered here
    // and fails the entry.
    bool aborted = false;
    helper.dhSetOnProgressStep([&zip, &aborted](int32_t percent) {
        try {
            DoInflateProgress(zip, percent);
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
    // An entry of a spanned set may run on into the next volume.
    TAbVolumeSource volumes(zip);
    TStream* source = zip.Spanned ? &volumes : zip.Stream;
    std::unique_ptr<TAbZDecoder> decoder;
    if (item.GetIsEncrypted()) {
        decoder = std::make_unique<TAbZDecoder>(zip.Password, source, checkValue, true);
        decoder->OnNeedPassword = [&zip](TAbZDecoder&, std::string& password) {
            std::string answer = zip.Password;
            if (zip.OnNeedPassword) zip.OnNeedPassword(&zip, answer);
            password = answer;
        };
        decoder->Retries = zip.PasswordRetries;
    }
    // The legacy methods predate zip64: their sizes hold in 32 bits.
    if (item.GetUncompressedSize() > 0xFFFFFFFF) throw EAbZipUnsupported();
    TAbUnzipHelper helper(source, decoder.get(), &out);
    helper.SetEntry(uint8_t(item.CompressionMethod()), item.GetCompressedSize(),
                    uint32_t(item.GetUncompressedSize()), item.DictionarySize(),
                    item.ShannonFanoTreeCount());
    helper.OnProgress = [&zip](uint8_t percent, bool& abort) { zip.DoProgress(percent, abort); };
    return helper.Execute();
}

// bzip2 and LZMA read whole bytes from a bounded input; an abort in the progress event raises
// through the decoder.
static uint32_t UnzipModern(TAbZipArchive& zip, TAbZipItem& item, TStream& out,
                            uint32_t checkValue) {
    std::unique_ptr<TAbDfDecryptStream> decrypt;
    TStream* source = zip.Stream;
    int64_t size = item.GetCompressedSize();
    if (item.GetIsEncrypted()) {
        decrypt = OpenDecryptStream(zip, checkValue);
        source = decrypt.get();
        size -= 12; // the encryption header
    }
    auto progress = [&zip](int32_t percent) {
        bool abort = false;
        zip.DoProgress(uint8_t(percent), abort);
        if (abort) throw EAbUserAbort();
    };
    if (item.CompressionMethod() == cmBZip2) {
        TAbCodecInput in(source, size, progress, "bzip2");
        return AbBunzip2(in, out);
    }
    TAbCodecInput in(source, size, progress, "LZMA");
    const bool endMarker = (item.ItemInfo->GeneralPurposeBitFlag & 2) != 0;
    return AbUnLzma(in, out, item.GetUncompressedSize(), endMarker);
}

// ---- Passwords ----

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
