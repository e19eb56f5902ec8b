// Reading InstallLog.Txt: UTF-8 with a byte-order mark as this release writes it, or the bytes
// an earlier release wrote without one.
#pragma once

#include <string>

namespace tarnwick {

// The log's text in UTF-8: the mark is dropped; unmarked bytes that are valid UTF-8 are taken
// as they are, anything else is decoded from the ANSI code page.
std::string InstallLogText(const std::string& bytes);

// The whole file through InstallLogText. Raises as TFileStream does when it cannot be read.
std::string ReadInstallLog(const std::string& file);

} // namespace tarnwick
