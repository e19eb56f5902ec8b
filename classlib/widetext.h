// Text at the Windows boundary: inside, text is UTF-8 in std::string; the W functions take and
// return UTF-16. Windows only.
#pragma once

#ifdef _WIN32
#include <cstddef>
#include <string>

// UTF-8 to UTF-16. A byte that starts no valid sequence becomes U+FFFD. A surrogate written
// in three bytes (as FromWideText writes a lone one) comes back as that code unit.
std::wstring ToWideText(const std::string& text);
// UTF-16 to UTF-8, exact for every sequence of code units: a lone surrogate (possible in file
// names and registry values) is written in three bytes, so it survives the round trip.
std::string FromWideText(const wchar_t* text, size_t length);
std::string FromWideText(const std::wstring& text);
// A NUL-terminated buffer a W function filled.
std::string FromWideText(const wchar_t* text);

// For the W functions that fill a buffer and, when it is too small, return the size they need
// (NUL included): grows the buffer until the text fits, so no path is cut at MAX_PATH.
// `call(buffer, size)` returns the length written, the size needed, or 0 on failure.
template <class Call> std::string GrowingWideText(Call call) {
    std::wstring buffer(261, L'\0');
    for (int tries = 0; tries < 8; ++tries) {
        unsigned long n = call(&buffer[0], static_cast<unsigned long>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return FromWideText(buffer.data(), n);
        buffer.assign(n + 1, L'\0');
    }
    return {};
}
#endif
