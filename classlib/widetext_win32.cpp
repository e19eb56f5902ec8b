/*
 * Converts UTF-8 text to UTF-16 for the W functions and back. ToWideText decodes the bytes itself
 * and replaces malformed ones instead of failing. The FromWideText overloads end in the one that
 * takes a length, which joins surrogate pairs and passes code points to AppendUtf8.
 */
#ifdef _WIN32
#include "classlib/widetext.h"

#include "classlib/codepages.h"

#include <cwchar>

static_assert(sizeof(wchar_t) == 2, "the W functions take UTF-16");

std::wstring ToWideText(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::wstring wide;
    wide.reserve(n);
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            wide += static_cast<wchar_t>(c);
            ++i;
            continue;
        }
        // Sequence length and the range its second byte must lie in (no overlong forms).
        unsigned len = 0, lo = 0x80, hi = 0xBF, cp = 0;
        // C0 and C1 are left out because they could only start overlong forms; len stays 0 for
        // them and for stray continuation bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            // Second bytes above 8F would lead past U+10FFFF, the last code point.
            if (c == 0xF4) hi = 0x8F;
        }
        // The length test comes first, so no byte past the end is read.
        bool valid = len != 0 && i + len <= n && p[i + 1] >= lo && p[i + 1] <= hi;
        for (unsigned k = 2; valid && k < len; ++k) valid = (p[i + k] & 0xC0) == 0x80;
        if (!valid) {
            wide += L'\xFFFD';
            // Only one byte is skipped, so good text after it survives: C3 41 gives U+FFFD and
            // then A.
            ++i;
            continue;
        }
        for (unsigned k = 1; k < len; ++k) cp = cp << 6 | (p[i + k] & 0x3F);
        i += len;
        if (cp < 0x10000) {
            wide += static_cast<wchar_t>(cp);
        } else {
            // U+1F600 leaves F600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 | cp >> 10);
            wide += static_cast<wchar_t>(0xDC00 | (cp & 0x3FF));
        }
    }
    return wide;
}

std::string FromWideText(const wchar_t* text, size_t length) {
    std::string narrow;
    if (!text) return narrow;
    narrow.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        unsigned cp = static_cast<unsigned short>(text[i]);
        // A high surrogate without its low half is passed on by itself, and the unit after it is
        // handled in its own turn.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length) {
            const unsigned low = static_cast<unsigned short>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(narrow, cp);
    }
    return narrow;
}

std::string FromWideText(const std::wstring& text) {
    return FromWideText(text.data(), text.size());
}

std::string FromWideText(const wchar_t* text) {
    return text ? FromWideText(text, std::wcslen(text)) : std::string();
}
#endif
