// Single-byte code pages decoded to UTF-8 with built-in tables, the same on every host: 437
// (the zip format's legacy one), 850, 866 and 1252; and a check for valid UTF-8.
#pragma once

#include <cstdint>
#include <string>

constexpr int CodePageUtf8 = 65001;

bool IsSupportedCodePage(int codePage);
// One code point, or a lone surrogate as its three bytes, appended as UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);
// Valid UTF-8: no stray continuation byte, overlong form, surrogate or value past U+10FFFF.
bool IsValidUtf8(const std::string& text);
// The bytes decoded from codePage (437 for one without a table); UTF-8 as it stands.
std::string CodePageToUtf8(const std::string& bytes, int codePage);
