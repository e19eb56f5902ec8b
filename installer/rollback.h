// Takes back what an installation run made when the run does not reach the finished page:
// the files and folders it created, never what was there before it started.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace setup {

class TInstallRollback {
public:
    // A folder this run made (installation folder, Start Menu folders), in the order made.
    void NoteFolderCreated(const std::string& folder);
    // Before extraction: notes what the installation folder holds.
    void Begin(const std::string& folder);

    // A run refused before extraction: only the folders it made go, when empty.
    void RemoveCreatedFolders();

    // Removes the files that were not there at Begin, then such folders when empty (deepest
    // first), then the folders noted as created, when empty. The warning line that says so.
    std::string RollBack();

private:
    int RemoveCreated();

    std::string folder_;
    std::set<std::string> before_; // relative paths, upper case
    std::vector<std::string> created_;
};

} // namespace setup
