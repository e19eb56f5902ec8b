// setup.exe's command line: [/S | /PROGRESS] [/M=STARTMENUNAME] [/LOG=FILE] [/D=FOLDER].
#pragma once

#include <string>

namespace setup {

struct SetupOptions {
    bool Silent = false;    // /S: no window, automatic answers
    bool Progress = false;  // /PROGRESS: only the progress page, answered as /S answers
    bool HasFolder = false; // /D=: the installation folder, the rest of the line
    std::string Folder;
    bool HasMenuName = false; // /M=: the Start Menu folder name
    std::string MenuName;
    std::string LogFile; // /LOG=: where the run writes its questions, messages and result
    std::string Error;   // why the line is not understood; empty when it is
};

// The arguments after the program's name. Switches are matched without regard to case; /M=
// and /LOG= take one word (quote it for blanks); /D= takes the rest of the line, so it comes
// last and needs no quotes. In the wizard, /D= and /M= fill its fields.
SetupOptions ParseSetupOptions(std::string arguments);

inline constexpr const char* kSetupUsage =
    "Usage: setup.exe [/S | /PROGRESS] [/M=STARTMENUNAME] [/LOG=FILE] [/D=FOLDER]";

} // namespace setup
