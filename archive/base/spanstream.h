// The stream an archive file is read through: one volume's file, or the volumes of a
// spanned set one after the other when the reader asks for the next one.
#pragma once

#include "classlib/object.h"
#include "classlib/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum TAbSpanMode { smReading, smWriting };
enum TAbMediaType { mtRemoveable, mtLocal };

// Sender, ImageNumber, in-out ImageName, in-out Abort.
using TAbRequestImageEvent = std::function<void(TObject*, int32_t, std::string&, bool&)>;

class TAbSpanStream : public TStream, public TObject {
public:
    TAbSpanStream(const std::string& fileName, uint16_t mode, TAbMediaType mediaType,
                  int32_t threshold);
    ~TAbSpanStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    int32_t FixSpanNumber(int32_t spanNumber) const;
    bool MediaIsValid(const std::string& name) const;

    TAbSpanMode SpanMode() const { return spanMode_; }
    TAbMediaType MediaType() const { return mediaType_; }
    int32_t SpanNumber() const { return spanNumber_; }
    // A stream opened directly on a later volume starts counting from that volume.
    void SetSpanNumber(int32_t n) { spanNumber_ = n; }
    // Closes the current volume and opens the named one as volume spanNumber. When that
    // fails the stream is left without a volume: reads give 0 bytes.
    void SwitchTo(const std::string& name, int32_t spanNumber);
    const std::string& ImageName() const { return imageName_; }
    int32_t Threshold() const { return threshold_; }

    bool IgnoreSpanning = false;
    bool SwitchedVolume = false;
    // The set's last volume once known: a read that reaches its end ends there instead of
    // asking for a volume that does not exist (the inflater reads ahead of an entry).
    int32_t LastSpan = -1;
    TAbRequestImageEvent OnRequestImage;

private:
    void OpenVolume(const std::string& name);
    bool RequestVolume(int32_t spanNumber);
    int64_t VolumeSize();
    int64_t VolumePosition();
    int32_t ReadVolume(uint8_t* out, int32_t count);
    void SeekVolume(int64_t target);

    TAbSpanMode spanMode_;
    TAbMediaType mediaType_;
    int32_t spanNumber_ = 0;
    std::string imageName_;
    bool cancelled_ = false;
    std::unique_ptr<TFileStream> volume_;
    uint16_t fileMode_;
    int32_t threshold_;
    // Reading: the volume's size, taken once, and a window of its bytes read ahead, so that
    // records, positions and seeks within the window cost no system calls. The file itself
    // stands at bufStart_ + bufLen_.
    static constexpr int32_t ReadAhead = 65536;
    int64_t volumeSize_ = -1;
    int64_t bufStart_ = 0;
    int32_t bufLen_ = 0, bufPos_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
};
