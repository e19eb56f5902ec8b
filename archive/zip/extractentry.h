// One zip entry into data: the local header, the method's decoder, the password, the CRC
// check; and the entry written to its file through a temporary file.
#pragma once

#include "archive/zip/ziparchive.h"

#include "classlib/object.h"
#include "classlib/streams.h"

#include <memory>
#include <string>

void AbUnzipToStream(TObject* Sender, TAbArchiveItem* Item, TStream* OutStream);
void AbUnzip(TObject* Sender, TAbArchiveItem* Item, const std::string& UseName);
void AbTestZipItem(TObject* Sender, TAbArchiveItem* Item);

// The attributes an extracted file is given: from MS-DOS and Windows hosts the read-only,
// hidden, system and archive bits; from Unix hosts read-only when the mode has no write bit;
// nothing from others.
uint32_t AbZipFileAttributes(const TAbZipItem& item);

// A file stream on a new temporary file; kept or deleted when freed.
class TAbTempFileStream : public TStream {
public:
    TAbTempFileStream(const std::string& folder, bool deleteOnFree);
    ~TAbTempFileStream() override;
    const std::string& TempFileName() const { return name_; }

    int32_t Read(void* buffer, int32_t count) override { return file_->Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override {
        return file_->Write(buffer, count);
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        return file_->Seek(offset, origin);
    }
    void SetSize(int64_t size) override { file_->SetSize(size); }

private:
    std::string name_;
    std::unique_ptr<TFileStream> file_;
    bool deleteOnFree_;
};
