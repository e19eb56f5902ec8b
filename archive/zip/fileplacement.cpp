#include "archive/zip/fileplacement.h"

#include "archive/base/errors.h"
#include "archive/base/hostservices.h"
#include "archive/base/messages.h"
#include "archive/zip/entrydecoder.h"

#include "classlib/exceptions.h"
#include "classlib/fileservices.h"

#include <memory>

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

static bool PutInPlace(const std::string& temp, const std::string& dest);
static std::string FormatMoveError(const std::string& from, const std::string& to);

void AbUnzip(TObject* Sender, TAbArchiveItem* Item, const std::string& UseName) {
    TAbZipArchive& zip = AbAsZipArchive(Sender);
    std::string name = UseName;
    if (!AbConfirmPath(zip.BaseDirectory(), name, zip.ExtractOptions, zip.OnConfirmOverwrite,
                       &zip.KnownFolders))
        return;
    AbUnzipToFile(zip, AbAsZipItem(Item), name);
}

void AbUnzipToFile(TAbZipArchive& zip, TAbZipItem& item, const std::string& name) {
    TAbEntryFilesGuard files;
    {
        // The temporary file sits beside its destination, so that it becomes the destination
        // by a rename instead of a copy; until then the destination is not touched. Its date
        // is set before it is closed, and a rename keeps it.
        std::unique_ptr<TAbTempFileStream> temp = AbCreateTempBeside(zip, name);
        files.Temp = temp->TempFileName();
        AbUnzipToStream(&zip, &item, temp.get());
        AbSetEntryTime(*temp, item);
    }
    AbSetAttributesBeforePlacing(files.Temp, item);
    if (!AbPlaceEntryFile(files.Temp, name, item))
        throw EAbException(FormatMoveError(files.Temp, name));
    files.Temp.clear();
}

void AbSetEntryTime(const TAbTempFileStream& temp, const TAbZipItem& item) {
    int64_t seconds;
    uint32_t nanoseconds;
    if (item.ExactModTime(seconds, nanoseconds))
        FileServices::SetLastWriteUtcOf(temp.Handle(), seconds, nanoseconds);
    else
        FileServices::SetLastWriteDosOf(temp.Handle(), uint32_t(item.GetLastModFileDate()) << 16 |
                                                           item.GetLastModFileTime());
}

void AbSetAttributesBeforePlacing(const std::string& temp, const TAbZipItem& item) {
    const uint32_t attributes = AbZipFileAttributes(item);
    if (!(attributes & FileServices::faReadOnly))
        FileServices::SetNewFileAttributes(temp, attributes);
}

bool AbPlaceEntryFile(const std::string& temp, const std::string& name, const TAbZipItem& item) {
    if (!PutInPlace(temp, name)) return false;
    TAbEntryFilesGuard files;
    files.Placed = name;
    // Read-only waits until now: a temporary file that is not placed must stay removable.
    const uint32_t attributes = AbZipFileAttributes(item);
    if (attributes & FileServices::faReadOnly) FileServices::SetNewFileAttributes(name, attributes);
    files.Placed.clear();
    return true;
}

// ---- The steps of AbUnzip ----

// The temporary file of an entry beside its destination. When it cannot be made, its folder
// may have gone since an earlier entry found it: the folder is looked for (and made) again,
// once.
std::unique_ptr<TAbTempFileStream> AbCreateTempBeside(TAbZipArchive& zip, const std::string& name) {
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
