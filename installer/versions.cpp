/*
 * Orders dotted version texts without turning a component into an integer, so a number of any
 * length cannot overflow. Each text is split into digit strings, which are compared pairwise until
 * two differ. The newer test tries this first and falls back to raw bytes when either text does
 * not parse.
 */
#include "installer/versions.h"

#include "common/texts.h"

#include <vector>

namespace setup {

namespace {

// The components without their leading zeros; false when text is not a version.
bool Components(const std::string& text, std::vector<std::string>& parts) {
    const std::string s = tarnwick::Trim(text);
    parts.clear();
    size_t start = 0;
    for (;;) {
        size_t end = s.find('.', start);
        if (end == std::string::npos) end = s.size();
        // An empty component fails the parse: "", "2..1" and also "2.26.", where start has reached
        // s.size().
        if (end == start) return false;
        for (size_t i = start; i < end; ++i)
            if (s[i] < '0' || s[i] > '9') return false;
        size_t digit = s.find_first_not_of('0', start);
        // A component of zeros is stored as an empty string, the same value CompareVersions pads
        // the shorter version with, so "2.26" equals "2.26.0".
        parts.push_back(digit < end ? s.substr(digit, end - digit) : std::string());
        if (end == s.size()) return true;
        start = end + 1;
    }
}

// Whole numbers of any length as digit strings without leading zeros.
int CompareNumbers(const std::string& a, const std::string& b) {
    // Relies on the stripped zeros: the longer string is then the larger number, so "10" beats
    // "9".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

bool GreaterBytewise(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x > y;
    }
    return a.size() > b.size();
}

} // namespace

std::optional<int> CompareVersions(const std::string& a, const std::string& b) {
    std::vector<std::string> x, y;
    if (!Components(a, x) || !Components(b, y)) return std::nullopt;
    for (size_t i = 0; i < x.size() || i < y.size(); ++i) {
        int c = CompareNumbers(i < x.size() ? x[i] : "", i < y.size() ? y[i] : "");
        if (c != 0) return c;
    }
    return 0;
}

bool InstalledVersionNewer(const std::string& installed, const std::string& payload) {
    // Tests whether a result exists, not its value: equal versions give 0 and return false here.
    if (std::optional<int> c = CompareVersions(installed, payload)) return *c > 0;
    return GreaterBytewise(installed, payload);
}

} // namespace setup
