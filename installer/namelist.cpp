#include "installer/namelist.h"

#include "classlib/widetext.h"

#include <windows.h>

#include <algorithm>

namespace setup {

namespace {

// Names the file system takes for the same share this key. Only ASCII letters are folded;
// the bytes of other characters are left out, and so are I and S, which the dotless i and
// the long s fold to.
std::string Key(const std::string& name) {
    std::string key;
    key.reserve(name.size());
    for (const char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80) continue;
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        if (c == 'I' || c == 'S') continue;
        key += static_cast<char>(c);
    }
    return key;
}

} // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const std::wstring wa = ToWideText(a), wb = ToWideText(b);
    return CompareStringOrdinal(wa.c_str(), int(wa.size()), wb.c_str(), int(wb.size()), TRUE) ==
           CSTR_EQUAL;
}

const std::string* TNameList::Find(const std::string& name) const {
    const auto range = index_.equal_range(Key(name));
    for (auto it = range.first; it != range.second; ++it)
        if (SameName(it->second, name)) return &it->second;
    return nullptr;
}

void TNameList::Add(const std::string& name) {
    names_.push_back(name);
    index_.emplace(Key(name), name);
}

bool TNameList::Remove(const std::string& name) {
    const auto range = index_.equal_range(Key(name));
    for (auto it = range.first; it != range.second; ++it) {
        if (!SameName(it->second, name)) continue;
        names_.erase(std::find(names_.begin(), names_.end(), it->second));
        index_.erase(it);
        return true;
    }
    return false;
}

void TNameList::Clear() {
    names_.clear();
    index_.clear();
}

} // namespace setup
