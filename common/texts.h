// Text helpers both programs use: trimming, case-free comparison and search, replacing.
#pragma once

#include <string>

namespace tarnwick {

// Drops leading and trailing blanks and control characters.
std::string Trim(const std::string& s);
bool SameTextNoCase(const std::string& a, const std::string& b);
bool ContainsNoCase(const std::string& text, const std::string& part);
// "C:\Foo\" -> "C:\Foo"; a drive root keeps its separator.
std::string WithoutTrailingBackslash(const std::string& folder);
// Every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

} // namespace tarnwick
