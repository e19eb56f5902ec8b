// The compressed bytes of an entry of a spanned set, as one stream for a decoder that knows
// nothing of volumes. The archive's span stream goes on into the next volume by itself; a
// stream that stops at the end of its volume is given the next one by the archive.
#pragma once

#include "archive/zip/ziparchive.h"

#include "classlib/streams.h"

class TAbVolumeSource : public TStream {
public:
    explicit TAbVolumeSource(TAbZipArchive& zip) : zip_(zip) {}

    // Reads from the archive's stream, after asking for the next volume when it stands at its
    // end. Only a file can take a volume's place: any other stream raises EAbZipBadSpanStream.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        return zip_.Stream->Seek(offset, origin);
    }

private:
    TAbZipArchive& zip_;
};
