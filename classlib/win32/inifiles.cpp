/*
 * Reads and writes ini values by handing UTF-16 text to the system's profile routines. Reads go
 * through Profile and writes through WriteProfile, where a null pointer widens the request from
 * one value to a list of keys or a deletion. The object holds only the file name and caches no
 * values.
 */
#include "classlib/win32/inifiles.h"

#include "classlib/widetext.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Reads through a growing buffer: the routine truncates silently when it is short.
std::string Profile(const std::string& section, const std::string* key,
                    const std::string& defaultValue, const std::string& file) {
    const std::wstring wideSection = ToWideText(section), wideDefault = ToWideText(defaultValue),
                       wideFile = ToWideText(file);
    const std::wstring wideKey = key ? ToWideText(*key) : std::wstring();
    std::wstring buffer(2048, L'\0');
    for (;;) {
        DWORD n = GetPrivateProfileStringW(wideSection.c_str(), key ? wideKey.c_str() : nullptr,
                                           wideDefault.c_str(), &buffer[0],
                                           static_cast<DWORD>(buffer.size()), wideFile.c_str());
        // A list (null key) ends in two nulls, so it is short by two when full.
        DWORD limit = static_cast<DWORD>(buffer.size()) - (key ? 1 : 2);
        // With 2048 characters, a cut value returns 2047 and a cut list 2046, so a smaller count
        // proves that the text is complete. Text of exactly that length just costs another round.
        if (n < limit) return FromWideText(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

// A null value removes the key, and a null key removes the whole section.
BOOL WriteProfile(const std::string& section, const std::string* key, const std::string* value,
                  const std::string& file) {
    const std::wstring wideSection = ToWideText(section), wideFile = ToWideText(file);
    const std::wstring wideKey = key ? ToWideText(*key) : std::wstring();
    const std::wstring wideValue = value ? ToWideText(*value) : std::wstring();
    return WritePrivateProfileStringW(wideSection.c_str(), key ? wideKey.c_str() : nullptr,
                                      value ? wideValue.c_str() : nullptr, wideFile.c_str());
}

} // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    return Profile(section, &key, defaultValue, fileName_);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    if (!WriteProfile(section, &key, &value, fileName_))
        throw EIniFileException("Unable to write to " + fileName_);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
    // The empty default makes a missing and an empty value look alike, so both give defaultValue.
    std::string text = ReadString(section, key, "");
    if (text.empty()) return defaultValue;
    const char* begin = text.c_str();
    char* end = nullptr;
    int base = 10;
    // Base 10 is fixed for the rest, so "010" reads as 10 and not as octal. "0x1F" and "$1F" both
    // give 31; strtol skips "0x" itself, but the '$' has to be stepped over.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16;
    if (text[0] == '$') {
        ++begin;
        base = 16;
    }
    errno = 0;
    long value = std::strtol(begin, &end, base);
    // A non-null *end rejects trailing text as in "12abc", and end == begin rejects a lone "$".
    // errno, cleared above because strtol sets it only on failure, catches overflow.
    if (errno || *end || end == begin || value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

bool TIniFile::SectionExists(const std::string& section) const {
    // A section without keys gives an empty list and so counts as missing.
    return !Profile(section, nullptr, "", fileName_).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::string keys = Profile(section, nullptr, "", fileName_);
    const std::wstring wideKey = ToWideText(key);
    for (size_t start = 0; start < keys.size();) {
        size_t end = keys.find('\0', start);
        // The last name may come without a null after it, so the end of the text closes it as
        // well.
        if (end == std::string::npos) end = keys.size();
        // The comparison ignores case, as the profile routines do when they look up a key.
        if (lstrcmpiW(ToWideText(keys.substr(start, end - start)).c_str(), wideKey.c_str()) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    WriteProfile(section, &key, nullptr, fileName_);
}

void TIniFile::EraseSection(const std::string& section) {
    if (!WriteProfile(section, nullptr, nullptr, fileName_))
        throw EIniFileException("Unable to write to " + fileName_);
}
