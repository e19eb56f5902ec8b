// setup.exe's command line: /S [/D=FOLDER] [/M=STARTMENUNAME] [/LOG=FILE].
#pragma once

#include <string>

namespace setup {

struct SetupOptions {
    bool Silent = false;    // /S: no window, automatic answers
    bool HasFolder = false; // /D=: the installation folder, the rest of the line
    std::string Folder;
    bool HasMenuName = false; // /M=: the Start Menu folder name
    std::string MenuName;
    std::string LogFile; // /LOG=: where a silent run writes what it would have shown
    std::string Error;   // why the line is not understood; empty when it is
};

// The arguments after the program's name. Switches are matched without regard to case; /M=
// and /LOG= take one word (quote it for blanks); /D= takes the rest of the line, so it comes
// last and needs no quotes. Without /S, /D= and /M= fill the wizard's fields.
SetupOptions ParseSetupOptions(std::string arguments);

inline constexpr const char* kSetupUsage =
    "Usage: setup.exe [/S] [/M=STARTMENUNAME] [/LOG=FILE] [/D=FOLDER]";

} // namespace setup
