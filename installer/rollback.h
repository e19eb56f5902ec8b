// Takes back what an installation run made when the run does not reach the finished page:
// the files and folders it created, never what was there before it started.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace setup {

class TInstallRollback {
public:
    // Before anything is made: the installation folder and the Start Menu folders, each with
    // whether it already existed. Notes what the installation folder holds.
    void Begin(const std::string& folder, bool folderExisted);
    void NoteFolderCreated(const std::string& folder);

    // Removes the files that were not there at Begin, then such folders when empty (deepest
    // first), then the folders noted as created, when empty. The warning line that says so.
    std::string RollBack();

private:
    std::string folder_;
    std::set<std::string> before_; // relative paths, upper case
    std::vector<std::string> created_;
};

} // namespace setup
