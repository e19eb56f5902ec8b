// One zip entry into its file: the output path, a temporary file beside the destination that
// receives the decoded bytes and the entry's time, the replacement of the destination and the
// attributes. A failed entry leaves neither file behind.
#pragma once

#include "archive/zip/ziparchive.h"

#include "classlib/object.h"
#include "classlib/streams.h"

#include <memory>
#include <string>

class TAbTempFileStream;

void AbUnzip(TObject* Sender, TAbArchiveItem* Item, const std::string& UseName);
// The steps of AbUnzip after the output path, name, is confirmed.
void AbUnzipToFile(TAbZipArchive& zip, TAbZipItem& item, const std::string& name);
// A temporary file beside name, made as AbUnzipToFile makes it.
std::unique_ptr<TAbTempFileStream> AbCreateTempBeside(TAbZipArchive& zip, const std::string& name);
// The entry's time on its still open temporary file.
void AbSetEntryTime(const TAbTempFileStream& temp, const TAbZipItem& item);
// The entry's attributes on its finished, closed temporary file, all but read-only: a rename
// keeps them, and a worker sets them instead of the thread that places the files.
void AbSetAttributesBeforePlacing(const std::string& temp, const TAbZipItem& item);
// The finished temporary file (AbSetAttributesBeforePlacing done) in place of name, made
// read-only if the entry is; false, with both files as they were, when it cannot take name's
// place.
bool AbPlaceEntryFile(const std::string& temp, const std::string& name, const TAbZipItem& item);

// The attributes an extracted file is given: from MS-DOS and Windows hosts the read-only,
// hidden, system and archive bits; from Unix hosts read-only when the mode has no write bit;
// nothing from others.
uint32_t AbZipFileAttributes(const TAbZipItem& item);

// A file stream on a new temporary file in folder (the system's when empty), which must
// exist; kept or deleted when freed. It is made and opened in one step, and keeps its own
// position, so that a file costs the system no more calls than its writes.
class TAbTempFileStream : public THandleStream {
public:
    TAbTempFileStream(const std::string& folder, bool deleteOnFree);
    ~TAbTempFileStream() override;
    TAbTempFileStream(const TAbTempFileStream&) = delete;
    TAbTempFileStream& operator=(const TAbTempFileStream&) = delete;
    const std::string& TempFileName() const { return name_; }

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    std::string name_;
    int64_t position_ = 0;
    bool deleteOnFree_;
};
