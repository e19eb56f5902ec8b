// The batch script that removes the installation folder once the uninstaller has ended.
#pragma once

#include <cstddef>
#include <string>

namespace uninstall {

// Leaves the folder, deletes the program file, trying once a second for about 30 seconds
// while the uninstaller is still ending, then removes the folder with everything in it, and
// the script by its own full path when the folder stayed. "#InstallPath" names the folder.
extern const char* const ScriptTemplate[];
extern const std::size_t ScriptTemplateLines;
extern const char* const ScriptFileName; // "__temp.bat"
extern const char* const FolderVariable; // holds the folder for the script to read

// text in the OEM code page, the one the command interpreter reads a script in; false when
// some character has no OEM form.
bool ToOemText(const std::wstring& text, std::string& oem);

// How the script names folder: its OEM form with each '%' doubled, else %FolderVariable%.
std::string FolderInScript(const std::wstring& folder);

// The template's lines, each ended by CR LF, with folderInScript for "#InstallPath".
std::string ScriptText(const std::string& folderInScript);

// The command line that starts the script from its folder: the interpreter's settings pinned
// (/D: no AutoRun, /V:OFF: no delayed expansion), the script named without a path, so no
// character of the folder is taken as syntax.
std::wstring ScriptCommandLine(const std::wstring& interpreter);

// The command interpreter: %ComSpec%, else cmd.exe in the system folder.
std::wstring CommandInterpreter();

// Writes text to script and reads it back; false unless the file holds exactly text. The
// last error tells why (ERROR_WRITE_FAULT: it holds something else), as after the start below.
bool WriteScriptChecked(const std::wstring& script, const std::string& text);

// Starts folder's ScriptFileName hidden, in folder, with FolderVariable set to folder. False
// when it did not start or folder is not a full path on a drive.
bool StartRemovalScript(const std::wstring& folder);

// Clears the read-only attribute of everything below folder, so the script's del and rmdir
// can remove it.
void ClearReadOnly(const std::string& folder);

} // namespace uninstall
