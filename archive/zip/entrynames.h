// Entry names and comments as UTF-8, one rule on every host: the Unicode extra field whose
// CRC matches the header's bytes, then the UTF-8 flag, then bytes that are valid UTF-8, then
// the reader's code page (437, the format's legacy one, unless the caller names another).
#pragma once

#include <cstdint>
#include <string>

// Which record gave the text.
enum TAbNameRecord : uint8_t { nrCodePage, nrUtf8Flag, nrUtf8, nrUnicodeField };

constexpr uint16_t Ab_UnicodePathField = 0x7075;
constexpr uint16_t Ab_UnicodeCommentField = 0x6375;

// The text of stored (up to a NUL), field being the Unicode extra field that may stand for it.
std::string AbDecodeEntryText(const std::string& stored, const std::string& extra, uint16_t field,
                              uint16_t flags, int codePage, TAbNameRecord& record);
// "0x7075", "utf8-flag", "utf8" or "cp437" (the code page used).
std::string AbNameRecordText(TAbNameRecord record, int codePage);
