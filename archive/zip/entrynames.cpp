#include "archive/zip/entrynames.h"

#include "archive/codec/crc32.h"
#include "archive/zip/zipformat.h"

#include "classlib/codepages.h"

std::string AbDecodeEntryText(const std::string& stored, const std::string& extra, uint16_t field,
                              uint16_t flags, int codePage, TAbNameRecord& record) {
    const std::string text = stored.substr(0, stored.find('\0'));
    const uint8_t* p = nullptr;
    uint16_t size = 0;
    // Version 1, the CRC-32 of the header's bytes, the UTF-8 text: taken only while the
    // header's bytes are those it was written for.
    if (AbFindExtraField(extra, field, p, size) && size >= 5 && p[0] == 1) {
        uint32_t crc = 0xFFFFFFFF;
        AbUpdateCRCBuffer(crc, stored.data(), int32_t(stored.size()));
        std::string unicode(reinterpret_cast<const char*>(p + 5), size - 5u);
        unicode = unicode.substr(0, unicode.find('\0'));
        if (~crc == AbGetLE32(p + 1) && IsValidUtf8(unicode)) {
            record = nrUnicodeField;
            return unicode;
        }
    }
    if ((flags & Ab_FlagUtf8) && IsValidUtf8(text)) {
        record = nrUtf8Flag;
        return text;
    }
    bool ascii = true;
    for (unsigned char c : text) ascii &= c < 0x80;
    if (!ascii && codePage != CodePageUtf8 && IsValidUtf8(text)) {
        record = nrUtf8;
        return text;
    }
    record = nrCodePage;
    // Bytes that are not UTF-8 under a UTF-8 code page fall back to the legacy one.
    const bool utf8 = codePage == CodePageUtf8 && IsValidUtf8(text);
    return CodePageToUtf8(text, utf8 || codePage != CodePageUtf8 ? codePage : 437);
}

std::string AbNameRecordText(TAbNameRecord record, int codePage) {
    switch (record) {
    case nrUnicodeField: return "0x7075";
    case nrUtf8Flag: return "utf8-flag";
    case nrUtf8: return "utf8";
    default: return codePage == CodePageUtf8 ? "utf8" : "cp" + std::to_string(codePage);
    }
}
