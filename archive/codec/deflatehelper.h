// Settings handed to Inflate, and the results it reports back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Called with the percentage of the compressed input read so far.
using TAbProgressStep = std::function<void(int32_t aPercentDone)>;

// Option bits. The low four bits belong to the compressor.
constexpr uint32_t dfc_UseDeflate64 = 0x10;
constexpr uint32_t dfc_UseAdler32 = 0x20;
constexpr uint32_t dfc_TestOnly = 0x40000000;

class TAbDeflateHelper {
public:
    TAbDeflateHelper();

    // Copies every setting, the compressor's too, but not InputCount and OutputCount.
    void Assign(const TAbDeflateHelper& other);

    uint32_t Options() const { return FOptions; }
    uint32_t CheckValue() const { return FCheckValue; }
    const std::string& Passphrase() const { return FPassphrase; }
    const std::string& LogFile() const { return FLogFile; }
    const TAbProgressStep& OnProgressStep() const { return FOnProgressStep; }

    void dhSetOptions(uint32_t value) { FOptions = value; }
    void dhSetCheckValue(uint32_t value) { FCheckValue = value; }
    void dhSetPassphrase(const std::string& value) { FPassphrase = value; }
    void dhSetLogFile(const std::string& value) { FLogFile = value; }
    void dhSetOnProgressStep(TAbProgressStep value) { FOnProgressStep = std::move(value); }

    // Base of the progress percentage; -1 stands for the size of the source stream.
    int64_t InputSize = 0;
    // The size of the compressed data when known, or -1: nothing past it is read, so that a set
    // of volumes is not asked for the next one for bytes that are only put back.
    int64_t InputLimit = -1;
    // When above 0, decoding stops once the output reaches this many bytes.
    int32_t StopAfter = 0;
    // The size the output is declared to have, or -1: with it, a destination in memory is
    // decoded into straight, without the window's copy.
    int64_t ExpectedSize = -1;
    // Results of the last Inflate.
    int32_t OutputCount = 0;
    int32_t InputCount = 0;

    // Compressor tuning; kept and copied, read by nothing here.
    int32_t AmpleLength = 8;
    int32_t ChainLength = 32;
    int32_t MaxLazyLength = 16;
    int32_t WindowSize = 32768;
    char PKZipOption = 'n';

private:
    uint32_t FOptions = 15;
    uint32_t FCheckValue = 0xFFFFFFFF;
    std::string FPassphrase;
    std::string FLogFile;
    TAbProgressStep FOnProgressStep;
};
