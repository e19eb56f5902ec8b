// Product versions: dotted whole numbers compared component by component.
#pragma once

#include <optional>
#include <string>

namespace setup {

// Compares "2.10" with "2.9" (greater), "2.26.1" with "2.26" (greater), "2.26" with "2.26.0"
// (equal): <0, 0 or >0. Blanks around a version are ignored; nullopt when either text is not
// one or more runs of digits joined by single dots.
std::optional<int> CompareVersions(const std::string& a, const std::string& b);

// The folder refusal test: the installed version is newer than the payload's. As dotted
// numbers when both are versions; otherwise byte by byte, a longer text beating its prefix.
bool InstalledVersionNewer(const std::string& installed, const std::string& payload);

} // namespace setup
