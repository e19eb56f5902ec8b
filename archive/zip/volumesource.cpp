#include "archive/zip/volumesource.h"

#include "archive/base/errors.h"
#include "archive/base/spanstream.h"

int32_t TAbVolumeSource::Read(void* buffer, int32_t count) {
    TStream& stream = *zip_.Stream;
    auto* span = dynamic_cast<TAbSpanStream*>(&stream);
    const bool followsVolumes = span && !span->IgnoreSpanning;
    if (count > 0 && !followsVolumes && stream.Position() >= stream.Size()) {
        if (!span && !dynamic_cast<TFileStream*>(&stream)) throw EAbZipBadSpanStream();
        // The answer is not looked at here: a cancelled request raises where it is made.
        bool abort = false;
        zip_.CurrentDisk++;
        zip_.DoRequestNthImage(zip_.CurrentDisk, abort);
    }
    return zip_.Stream->Read(buffer, count);
}
