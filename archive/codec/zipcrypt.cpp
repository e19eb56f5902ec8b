/*
 * Decrypts zip entry data with three chained keys and settles which password opens an entry. The
 * keys start from fixed values, take in the password, then the 12-byte header, then the data, so
 * decryption has to follow the stream byte by byte in that order. One path checks a single
 * password through an engine and serves a decrypting stream; the other runs the password dialogue
 * itself and decrypts buffers for its caller. Both rest on the same key update and in-place loop.
 */
#include "archive/codec/zipcrypt.h"

#include "archive/base/errors.h"
#include "archive/codec/crc32.h"
#include "classlib/exceptions.h"

// The order matters: the new Key0 feeds Key1, and the top byte of the new Key1 feeds Key2. The
// arithmetic is unsigned and wraps at 32 bits.
void AbUpdateKeys(TAbZipKeys& keys, uint8_t plain) {
    keys.Key0 = AbUpdateCRC32(plain, keys.Key0);
    keys.Key1 = (keys.Key1 + (keys.Key0 & 0xFF)) * 134775813u + 1;
    keys.Key2 = AbUpdateCRC32(static_cast<uint8_t>(keys.Key1 >> 24), keys.Key2);
}

void AbInitKeys(TAbZipKeys& keys, const std::string& password) {
    // Starting again from the defaults keeps a failed password's state out of the next attempt.
    keys = TAbZipKeys();
    for (char c : password) AbUpdateKeys(keys, static_cast<uint8_t>(c));
}

// Decrypts in place, advancing the keys with each plaintext byte.
static void DecryptInPlace(TAbZipKeys& keys, uint8_t* p, int32_t count) {
    TAbZipKeys k = keys;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t c = static_cast<uint8_t>(p[i] ^ AbDecryptByte(k));
        p[i] = c;
        AbUpdateKeys(k, c);
    }
    // The advanced keys go back to the caller, so data may be split over calls at any point,
    // provided no byte is skipped or decrypted twice.
    keys = k;
}

// ---- Password dialogue ----

std::string AbTryPasswords(std::string password, int retries, const TAbPasswordRules& rules,
                           const std::function<std::string()>& ask,
                           const std::function<bool(const std::string&)>& attempt) {
    int asked = 0;
    if (rules.AskWhenNoneHeld && password.empty()) {
        password = ask();
        ++asked;
        if (password.empty()) throw EAbZipInvalidPassword();
    }
    // With retries 3 and a held password, TriesLastAnswer gives four attempts (the held one and
    // three answers); without it the third answer is asked for and dropped, leaving three.
    while (!attempt(password)) {
        if (asked >= retries) throw EAbZipInvalidPassword();
        password = ask();
        ++asked;
        if (password.empty() && rules.EmptyAnswerCancels) throw EAbUserAbort();
        if (!rules.TriesLastAnswer && asked >= retries) throw EAbZipInvalidPassword();
    }
    return password;
}

// ---- TAbZipDecryptEngine ----

void TAbZipDecryptEngine::zdeInitState(const std::string& password) {
    AbInitKeys(FKeys, password);
}

bool TAbZipDecryptEngine::VerifyHeader(uint8_t* header, const std::string& password,
                                       uint32_t checkValue) {
    Assert(!password.empty(), "TAbZipDecryptEngine.VerifyHeader: need a passphrase");
    zdeInitState(password);
    DecryptInPlace(FKeys, header, AbZipHeaderSize);
    FReady = header[AbZipHeaderSize - 1] == static_cast<uint8_t>(checkValue >> 24);
    // The keys now stand just after the header, so the first byte passed to Decode must be the
    // first byte of entry data.
    return FReady;
}

uint8_t TAbZipDecryptEngine::Decode(uint8_t c) {
    Assert(FReady, "TAbZipDecryptEngine.Decode: must successfully call VerifyHeader first");
    DecryptInPlace(FKeys, &c, 1);
    return c;
}

void TAbZipDecryptEngine::DecodeBuffer(void* buffer, int32_t count) {
    Assert(FReady, "TAbZipDecryptEngine.Decode: must successfully call VerifyHeader first");
    DecryptInPlace(FKeys, static_cast<uint8_t*>(buffer), count);
}

// ---- TAbDfDecryptStream ----

TAbDfDecryptStream::TAbDfDecryptStream(TStream* source, uint32_t checkValue,
                                       const std::string& password)
    : FStream(source), FCheckValue(checkValue), FPassword(password),
      FEngine(std::make_unique<TAbZipDecryptEngine>()) {}

bool TAbDfDecryptStream::IsValid() {
    uint8_t header[AbZipHeaderSize];
    FStream->ReadBuffer(header, AbZipHeaderSize);
    FReady = FEngine->VerifyHeader(header, FPassword, FCheckValue);
    if (!FReady) FStream->Seek(-AbZipHeaderSize, soCurrent);
    return FReady;
}

int32_t TAbDfDecryptStream::Read(void* buffer, int32_t count) {
    Assert(FReady, "TAbDfDecryptStream.Read: the stream header has not been verified");
    int32_t got = FStream->Read(buffer, count);
    // Read may deliver less than count; decrypting more than arrived would push the keys ahead of
    // the stream.
    if (got > 0) FEngine->DecodeBuffer(buffer, got);
    return got;
}

int32_t TAbDfDecryptStream::Write(const void*, int32_t) {
    Assert(false, "TAbDfDecryptStream.Write: the stream is read-only");
    return 0;
}

int64_t TAbDfDecryptStream::Seek(int64_t offset, TSeekOrigin origin) {
    return FStream->Seek(offset, origin);
}

// ---- TAbZDecoder ----

TAbZDecoder::TAbZDecoder(const std::string& password, TStream*& stream, uint32_t checkValue,
                         bool checkOneByte)
    : Password(password), FCheckValue(checkValue), FCheckOneByte(checkOneByte), FStream(stream) {}

void TAbZDecoder::InitKeys() {
    AbInitKeys(FKeys, Password);
}

bool TAbZDecoder::ReadEncryptionHeader() {
    const int64_t start = FStream->Position();
    TAbPasswordRules rules;
    rules.AskWhenNoneHeld = false;
    rules.EmptyAnswerCancels = false;
    auto ask = [this] {
        DoOnNeedPassword(Password);
        return Password;
    };
    auto attempt = [this, start](const std::string& password) {
        Password = password;
        InitKeys();
        // The header is decrypted in place, so another attempt needs its encrypted bytes read
        // afresh.
        FStream->Seek(start, soBeginning);
        FStream->ReadBuffer(FHeader, AbZipHeaderSize);
        DecryptInPlace(FKeys, FHeader, AbZipHeaderSize);
        // For a check value of 0xA1B2C3D4 the last header byte must be 0xA1 and, unless one byte
        // is enough, the one before it 0xB2.
        return FHeader[11] == static_cast<uint8_t>(FCheckValue >> 24) &&
               (FCheckOneByte || FHeader[10] == static_cast<uint8_t>(FCheckValue >> 16));
    };
    Password = AbTryPasswords(Password, Retries, rules, ask, attempt);
    return true;
}

uint8_t TAbZDecoder::Decode(uint8_t c) {
    DecryptInPlace(FKeys, &c, 1);
    return c;
}

void TAbZDecoder::DecodeBuffer(void* buffer, int32_t count) {
    DecryptInPlace(FKeys, static_cast<uint8_t*>(buffer), count);
}

void TAbZDecoder::DoOnNeedPassword(std::string& newPassword) {
    if (!OnNeedPassword) throw EAbZipInvalidPassword();
    OnNeedPassword(*this, newPassword);
}
