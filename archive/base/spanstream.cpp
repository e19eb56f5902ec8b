#include "archive/base/spanstream.h"

#include "archive/base/errors.h"
#include "archive/base/messages.h"
#include "archive/base/utils.h"

#include "classlib/filepaths.h"

#include <algorithm>
#include <cstring>

TAbSpanStream::TAbSpanStream(const std::string& fileName, uint16_t mode, TAbMediaType mediaType,
                             int32_t threshold)
    : mediaType_(mediaType), imageName_(fileName), fileMode_(mode), threshold_(threshold) {
    if (AbGetPathType(fileName) != ptAbsolute) throw EAbException(AbNeedFullPathS);
    spanMode_ = (mode == 0xFFFF || (mode & 1) != 0) ? smWriting : smReading;
    if (!MediaIsValid(fileName) && spanMode_ == smWriting) throw EAbException("Invalid Media");
    OpenVolume(fileName);
}

TAbSpanStream::~TAbSpanStream() = default;

void TAbSpanStream::OpenVolume(const std::string& name) {
    volume_.reset();
    volumeSize_ = -1;
    bufStart_ = 0;
    bufLen_ = bufPos_ = 0;
    volume_ = std::make_unique<TFileStream>(ToNativePath(name), fileMode_);
}

void TAbSpanStream::SwitchTo(const std::string& name, int32_t spanNumber) {
    volume_.reset();
    imageName_ = name;
    spanNumber_ = spanNumber;
    OpenVolume(name);
}

int32_t TAbSpanStream::FixSpanNumber(int32_t spanNumber) const {
    return mediaType_ == mtRemoveable ? spanNumber + 1 : spanNumber;
}

// Reading only needs the volume to be there; free space matters for writing alone.
bool TAbSpanStream::MediaIsValid(const std::string& name) const {
    if (spanMode_ == smReading) return AbFileGetSize(name) >= 0;
    return AbGetDriveFreeSpace(name) != -1 || AbFileGetSize(name) < 0;
}

int64_t TAbSpanStream::VolumeSize() {
    if (!volume_) return 0;
    if (spanMode_ == smWriting) return volume_->Size();
    if (volumeSize_ < 0) volumeSize_ = volume_->Size();
    return volumeSize_;
}

int64_t TAbSpanStream::VolumePosition() {
    if (!volume_) return 0;
    if (spanMode_ == smWriting) return volume_->Position();
    return bufStart_ + bufPos_;
}

// Reads from the current volume through the read-ahead window; a request of a whole window
// or more goes straight to the file.
int32_t TAbSpanStream::ReadVolume(uint8_t* out, int32_t count) {
    if (!volume_) return 0;
    if (spanMode_ == smWriting) return volume_->Read(out, count);
    int32_t done = 0;
    while (done < count) {
        if (bufPos_ == bufLen_) {
            bufStart_ += bufLen_;
            bufLen_ = bufPos_ = 0;
            if (count - done >= ReadAhead) {
                int32_t n = volume_->Read(out + done, count - done);
                if (n <= 0) break;
                bufStart_ += n;
                done += n;
                continue;
            }
            if (!buffer_) buffer_.reset(new uint8_t[ReadAhead]);
            int32_t n = volume_->Read(buffer_.get(), ReadAhead);
            if (n <= 0) break;
            bufLen_ = n;
        }
        int32_t n = std::min(count - done, bufLen_ - bufPos_);
        std::memcpy(out + done, buffer_.get() + bufPos_, static_cast<size_t>(n));
        bufPos_ += n;
        done += n;
    }
    return done;
}

// Moves within the window when the target is in it, else the file.
void TAbSpanStream::SeekVolume(int64_t target) {
    if (!volume_) return;
    if (spanMode_ == smWriting) {
        volume_->Seek(target, soBeginning);
        return;
    }
    if (target >= bufStart_ && target <= bufStart_ + bufLen_) {
        bufPos_ = static_cast<int32_t>(target - bufStart_);
        return;
    }
    volume_->Seek(target, soBeginning);
    bufStart_ = target;
    bufLen_ = bufPos_ = 0;
}

// Puts volume spanNumber in place of the current one through the image request.
// False when nobody answers requests.
bool TAbSpanStream::RequestVolume(int32_t spanNumber) {
    if (!OnRequestImage) return false;
    volume_.reset();
    spanNumber_ = spanNumber;
    cancelled_ = false;
    OnRequestImage(this, FixSpanNumber(spanNumber_), imageName_, cancelled_);
    if (cancelled_) throw EAbUserAbort();
    SwitchedVolume = true;
    if (!MediaIsValid(imageName_)) throw EAbFileNotFound();
    OpenVolume(imageName_);
    return true;
}

int32_t TAbSpanStream::Read(void* buffer, int32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (IgnoreSpanning) return ReadVolume(out, count);
    int32_t done = 0;
    // A read that runs past the end of a volume goes on in the next one, so that a record
    // split between two volumes reads whole.
    while (done < count) {
        if (volume_ && VolumePosition() < VolumeSize()) {
            int32_t n = ReadVolume(out + done, count - done);
            if (n <= 0) break;
            done += n;
            continue;
        }
        if (LastSpan >= 0 && spanNumber_ >= LastSpan) break;
        if (!RequestVolume(spanNumber_ + 1)) break;
    }
    return done;
}

int32_t TAbSpanStream::Write(const void* buffer, int32_t count) {
    return volume_ ? volume_->Write(buffer, count) : 0;
}

int64_t TAbSpanStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t current = VolumePosition();
    if (spanMode_ == smWriting) return current;
    int64_t target = current;
    switch (origin) {
    case soBeginning: target = offset; break;
    case soCurrent: target = current + offset; break;
    case soEnd: target = VolumeSize() + offset; break;
    default: break;
    }
    int64_t size = VolumeSize();
    if (IgnoreSpanning) {
        if (target < 0) target = 0;
        if (target > size) target = size;
        SeekVolume(target);
        return target;
    }
    // Before the start: the tail of the previous volume. Past the end: the end of this one.
    while (target < 0 && spanNumber_ > 0) {
        if (!RequestVolume(spanNumber_ - 1)) return current;
        size = VolumeSize();
        target += size;
    }
    if (target < 0) target = 0;
    if (target > size) target = size;
    SeekVolume(target);
    return target;
}
