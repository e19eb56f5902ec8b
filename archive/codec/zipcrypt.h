// Traditional zip decryption: the three-key stream cipher with its 12-byte header.
// TAbZipDecryptEngine and TAbDfDecryptStream serve stored and deflated entries;
// TAbZDecoder serves the legacy methods. AbTryPasswords runs every password dialogue.
#pragma once

#include "classlib/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Cipher keys and their byte-wise update, shared by both implementations.
struct TAbZipKeys {
    uint32_t Key0 = 0x12345678;
    uint32_t Key1 = 0x23456789;
    uint32_t Key2 = 0x34567890;
};

void AbUpdateKeys(TAbZipKeys& keys, uint8_t plain);
// Resets the keys and mixes in the password's bytes.
void AbInitKeys(TAbZipKeys& keys, const std::string& password);

inline uint8_t AbDecryptByte(const TAbZipKeys& keys) {
    uint32_t t = (keys.Key2 & 0xFFFF) | 2;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

constexpr int AbZipHeaderSize = 12;

class TAbZipDecryptEngine {
public:
    void zdeInitState(const std::string& password);
    // Sets up the keys, decrypts the header in place and checks its last byte against the
    // top byte of checkValue; the outcome decides whether Decode may be called.
    bool VerifyHeader(uint8_t* header, const std::string& password, uint32_t checkValue);
    uint8_t Decode(uint8_t c);
    void DecodeBuffer(void* buffer, int32_t count);

private:
    bool FReady = false;
    TAbZipKeys FKeys;
};

// A read-only stream that decrypts its source once the header has verified.
class TAbDfDecryptStream : public TStream {
public:
    TAbDfDecryptStream(TStream* source, uint32_t checkValue, const std::string& password);

    // Reads and checks the 12-byte header. On failure the source goes back 12 bytes so a new
    // stream can try another password on the same bytes.
    bool IsValid();
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Passed to the source; the cipher state does not follow.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    TStream* FStream;
    uint32_t FCheckValue;
    std::string FPassword;
    std::unique_ptr<TAbZipDecryptEngine> FEngine;
    bool FReady = false;
};

// How an entry's password dialogue treats its answers; see AbTryPasswords.
struct TAbPasswordRules {
    // An empty held password is not tried: an answer is asked first, and none fails at once.
    bool AskWhenNoneHeld = true;
    // An empty answer ends the dialogue with EAbUserAbort instead of being tried.
    bool EmptyAnswerCancels = true;
    // The last of the Retries answers is tried too; otherwise it is asked and dropped.
    bool TriesLastAnswer = false;
};

// The password dialogue of one encrypted entry: tries the held password, then asks for another
// after each failure, up to retries answers. Returns the password that Attempt accepted;
// raises EAbZipInvalidPassword when none did.
std::string AbTryPasswords(std::string password, int retries, const TAbPasswordRules& rules,
                           const std::function<std::string()>& ask,
                           const std::function<bool(const std::string&)>& attempt);

class TAbZDecoder;
// Asked for another password after a failed header check; the answer, empty or not, is tried
// next. The archive hooks its own password request in here.
using TAbZNeedPasswordEvent = std::function<void(TAbZDecoder& Sender, std::string& NewPassword)>;

class TAbZDecoder {
public:
    TAbZDecoder(const std::string& password, TStream*& stream, uint32_t checkValue,
                bool checkOneByte);
    virtual ~TAbZDecoder() = default;

    void InitKeys();
    // Checks the header, asking for other passwords up to Retries times; true or raises
    // EAbZipInvalidPassword. Afterwards the stream stands after the header.
    bool ReadEncryptionHeader();
    uint8_t DecryptByte() const { return AbDecryptByte(FKeys); }
    uint8_t Decode(uint8_t c);
    void DecodeBuffer(void* buffer, int32_t count);

    TAbZNeedPasswordEvent OnNeedPassword;
    std::string Password;
    uint8_t Retries = 3;

protected:
    virtual void DoOnNeedPassword(std::string& newPassword);

private:
    TAbZipKeys FKeys;
    uint8_t FHeader[AbZipHeaderSize] = {};
    uint32_t FCheckValue;
    bool FCheckOneByte;
    TStream* FStream;
};
