// The batch script that removes the installation folder once the uninstaller has ended.
#pragma once

#include <string>

namespace uninstall {

extern const char* const ScriptTemplate[6];
extern const char* const ScriptFileName; // "__temp.bat"

// The template's lines joined with CR LF, "#Uninstall" replaced by "Uninstall.exe" and the
// first "#InstallPath" by the folder with every '%' doubled, so the command interpreter
// reads the folder back as written. The caller has refused folders holding '"' or controls.
std::string ScriptText(const std::string& installationFolder);

} // namespace uninstall
