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

namespace tarnwick {

// Both programs' refusal while the other (or a second copy of either) runs.
inline constexpr const char* MsgAnotherRun =
    "Another installation or removal of Tarnwick is running. Wait until it has finished, then "
    "start this program again. Nothing was changed.";
// Followed by the running programs' files, one a line.
inline constexpr const char* MsgInUse =
    "Tarnwick is in use: these programs run from its installation folder. Close them and choose "
    "Retry, or choose Cancel to change nothing.\n";

} // namespace tarnwick
