// The programs running from an installation folder, which a re-install or a removal would
// fail to replace or delete; and the question that asks the user to close them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

struct TRunningProgram {
    uint32_t ProcessId = 0;
    std::string Path; // the program file's full path
};

// The processes, other than the calling one, whose program file lies in folder or below it.
// Processes this one may not query (another user's, the system's) are not listed.
std::vector<TRunningProgram> ProgramsRunningFrom(const std::string& folder);

// The question naming the programs, with Retry and Cancel.
std::string InUseMessage(const std::vector<TRunningProgram>& programs);

// Until no program runs from folder, names them and asks to close them: true when none runs
// (at once, or after Retry), false after Cancel.
bool ProgramsClosed(const std::string& folder);

} // namespace tarnwick
