// Shell services: special folders, opening documents, the setting-change broadcast.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <string>

// The path of a special folder (CSIDL_PROGRAM_FILES, CSIDL_COMMON_PROGRAMS, CSIDL_FONTS, ...),
// without a trailing '\'; empty when the shell does not know it.
std::string SpecialFolderPath(int csidl);
// The path of a known folder (FOLDERID_Desktop, ...), without a trailing '\', whether or not
// it exists yet; empty when the system has no such folder.
std::string KnownFolderPath(const KNOWNFOLDERID& id);

// Performs the shell's "open" verb on a document or program; returns ShellExecute's result
// (above 32 on success).
INT_PTR ShellOpen(HWND owner, const std::string& file, const std::string& parameters,
                  const std::string& directory, int showCommand);

// Tells every top-level window that a setting changed (WM_SETTINGCHANGE with the section
// text), skipping hung windows, waiting at most timeoutMs for each.
void BroadcastSettingChange(const std::string& section, UINT timeoutMs);
