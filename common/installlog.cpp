/*
 * Cuts the name off a log line: "a.txt extracted" gives "a.txt".
 */
#include "common/installlog.h"

namespace tarnwick {

std::string LogEntryName(const std::string& line) {
    return line.substr(0, line.find(' '));
}

} // namespace tarnwick
