// The batch script that removes the installation folder once the uninstaller has ended.
#pragma once

#include <cstddef>
#include <string>

namespace uninstall {

// Deletes the program file, trying once a second for about 30 seconds while the uninstaller
// is still ending, then leaves the folder and removes it with everything in it.
extern const char* const ScriptTemplate[];
extern const std::size_t ScriptTemplateLines;
extern const char* const ScriptFileName; // "__temp.bat"

// The template's lines joined with CR LF, "#Uninstall" replaced by "Uninstall.exe" and the
// first "#InstallPath" by the folder with every '%' doubled, so the command interpreter
// reads the folder back as written. The caller has refused folders holding '"' or controls.
std::string ScriptText(const std::string& installationFolder);

// The text in the OEM code page, the one the command interpreter reads a script in; false
// when some character has no OEM form.
bool ToOemText(const std::string& ansi, std::string& oem);

// How the script names the folder: as it is when the OEM code page can write it, else its
// short name when that can be written; empty when neither can.
std::string ScriptFolderName(const std::string& folder);

// Clears the read-only attribute of everything below folder, so the script's del and rmdir
// can remove it.
void ClearReadOnly(const std::string& folder);

} // namespace uninstall
