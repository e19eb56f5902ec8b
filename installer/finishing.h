// The finishing sequence after the extraction, and the fonts configuration step of Close.
#pragma once

#include "common/win32/installini.h"
#include "installer/warningsink.h"

#include <cstdint>
#include <string>

namespace setup {

// What the finishing sequence records of an extracted installation.
struct TExtractedInstallation {
    std::string Folder;        // no trailing '\'
    std::string StartMenuPath; // the Start Menu folder's full path
    std::string LogFile;
    std::string Version;
    uint32_t SizeKB = 0;
    bool OpenReadme = true;
};

// Shortcuts, Install.ini, search path and registry values, the list of installed programs,
// the setting-change broadcast and the readme. Each failure is a warning; none stops it.
void RunFinishingSequence(const TExtractedInstallation& installation, const WarningSink& warn);

// Writes Install.ini in the record's folder; the first failed write ends it with a warning.
void WriteRecordFile(const tarnwick::InstallRecord& record, const WarningSink& warn);

// Points folder's etc\fonts\fonts.conf at the system's Fonts folder. Failures raise: the
// error box names them and the window stays open.
void ConfigureFontsFile(const std::string& folder);

} // namespace setup
