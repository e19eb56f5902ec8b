#include "classlib/win32/inifiles.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Reads through a growing buffer: the routine truncates silently when it is short.
std::string Profile(const char* section, const char* key, const char* defaultValue,
                    const std::string& file) {
    std::string buffer(2048, '\0');
    for (;;) {
        DWORD n = GetPrivateProfileStringA(section, key, defaultValue, &buffer[0],
                                           static_cast<DWORD>(buffer.size()), file.c_str());
        // A list (null section or key) ends in two nulls, so it is short by two when full.
        DWORD limit = static_cast<DWORD>(buffer.size()) - ((section && key) ? 1 : 2);
        if (n < limit) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    return Profile(section.c_str(), key.c_str(), defaultValue.c_str(), fileName_);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), fileName_.c_str()))
        throw EIniFileException("Unable to write to " + fileName_);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
    std::string text = ReadString(section, key, "");
    if (text.empty()) return defaultValue;
    const char* begin = text.c_str();
    char* end = nullptr;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16;
    if (text[0] == '$') {
        ++begin;
        base = 16;
    }
    errno = 0;
    long value = std::strtol(begin, &end, base);
    if (errno || *end || end == begin || value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

bool TIniFile::SectionExists(const std::string& section) const {
    return !Profile(section.c_str(), nullptr, "", fileName_).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::string keys = Profile(section.c_str(), nullptr, "", fileName_);
    for (size_t start = 0; start < keys.size();) {
        size_t end = keys.find('\0', start);
        if (end == std::string::npos) end = keys.size();
        if (lstrcmpiA(keys.substr(start, end - start).c_str(), key.c_str()) == 0) return true;
        start = end + 1;
    }
    return false;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, fileName_.c_str());
}

void TIniFile::EraseSection(const std::string& section) {
    if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, fileName_.c_str()))
        throw EIniFileException("Unable to write to " + fileName_);
}
