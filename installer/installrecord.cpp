/*
 * Reads the payload's and the installed version, writes the install record, and compares versions
 * in two ways: as bytes and as decimal numbers. File and registry errors derived from
 * std::exception are turned into calls of the warning sink, so the sink passed in must hold a
 * function. VersionNumber is the exception: it throws, and NewerVersionRegistered catches that
 * together with the registry's errors.
 */
#include "installer/installrecord.h"

#include "classlib/win32/inifiles.h"
#include "classlib/win32/registry.h"
#include "common/registrykeys.h"

#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace setup {

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be visible here only.
const char* const kVersionFileName = "Tarnwick.ini";

static const char* const kVersionWarning = "Could not retrieve software version from Tarnwick.ini.";

// The version file has the record's section and "Version" key, and nothing else.
std::string ReadPayloadVersion(const std::string& programFolder, const WarningSink& warn) {
    try {
        return TIniFile(programFolder + kVersionFileName)
            .ReadString(tarnwick::RecordSection, "Version", "");
    } catch (const std::exception&) {
        warn(kVersionWarning);
        return {};
    }
}

std::string ReadInstalledVersion(const std::string& folder, const WarningSink& warn) {
    try {
        return tarnwick::ReadInstallRecord(folder + "\\" + tarnwick::RecordFileName).Version;
    } catch (const std::exception&) {
        warn(kVersionWarning);
        return {};
    }
}

// Bytes are compared unsigned, so those above 127 sort after ASCII. When one text begins the
// other, the longer is greater: "1.2.1" is greater than "1.2", and equal texts give false.
bool VersionGreaterBytewise(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x > y;
    }
    return a.size() > b.size();
}

double VersionNumber(const std::string& text) {
    // Only what a decimal number may hold: no hex, no "inf", no thousands separators.
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    std::string s = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != '+' && c != '-' && c != 'e' && c != 'E')
            throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    }
    std::istringstream in(s);
    // The classic locale makes '.' the decimal point whatever the user's settings are.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // The whole text must be used up: "1.2.3" reads as 1.2, leaves ".3" and throws. The failure is
    // tested before peek, which itself sets the fail bit once the end has been reached.
    if (!digit || in.fail() || in.peek() != std::char_traits<char>::eof())
        throw std::invalid_argument("'" + text + "' is not a valid floating point value");
    return value;
}

bool NewerVersionRegistered(const std::string& version, const WarningSink& warn) {
    constexpr size_t kSlots = 50;
    // Each slot starts as "0", so an unused or empty one still parses, as zero, and a leading zero
    // does not change a value: ";1.2;1.3" fills the first two slots with "01.2" and "01.3".
    std::vector<std::string> slots(kSlots, "0");
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(tarnwick::ProductKey, false)) {
            // The first character is the list's separator.
            std::string list = reg.ReadString(tarnwick::VersionsValue);
            size_t slot = 0;
            for (size_t i = 1; i < list.size(); ++i) {
                // The slot count runs on past the last slot, and the characters of those items are
                // dropped.
                if (list[i] == ';')
                    ++slot;
                else if (slot < kSlots)
                    slots[slot] += list[i];
            }
        }
        for (const std::string& s : slots)
            if (VersionNumber(s) > VersionNumber(version)) return true;
        return false;
    } catch (const std::exception&) {
        warn("Could not retrieve software version from Registry.");
        return true;
    }
}

// A failed write reaches the caller only through the sink; the function then returns normally.
void WriteInstallRecord(const tarnwick::InstallRecord& record, const WarningSink& warn) {
    try {
        tarnwick::WriteInstallRecord(record.InstallationFolder + "\\" + tarnwick::RecordFileName,
                                     record);
    } catch (const std::exception&) {
        warn("Could not retrieve datafrom Tarnwick.ini.");
    }
}

} // namespace setup
