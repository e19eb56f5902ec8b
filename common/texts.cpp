/*
 * Byte-wise text helpers that return new strings and leave their arguments alone; case is folded
 * by toupper, one byte at a time.
 */
#include "common/texts.h"

#include <cctype>

namespace tarnwick {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
    return Upper(a) == Upper(b);
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
    return Upper(text).find(Upper(part)) != std::string::npos;
}

std::string WithoutTrailingBackslash(const std::string& folder) {
    // The character before the separator decides: in "C:\" it is ':', so the root stays whole, and
    // a lone "\" is too short to be cut.
    if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':')
        return folder.substr(0, folder.size() - 1);
    return folder;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    // The search resumes behind the inserted text, so replacing "a" by "aa" ends.
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

} // namespace tarnwick
