// Takes back what an installation run made when the run does not reach the finished page:
// the files and folders it made, each noted as it is made, and never anything else. Each file
// the run replaces is first moved aside, by a rename, into a hidden folder of the installation
// folder, and moved back when the run is rolled back; once the run has finished they go. A run
// that was killed leaves them there: the next run into the folder puts them back first.
#pragma once

#include "installer/namelist.h"
#include "installer/registrysnapshot.h"

#include <string>
#include <vector>

namespace setup {

// Below the installation folder, with the replaced files under their own relative paths.
inline constexpr const char* ReplacedFolderName = "~SetupReplaced";

class TInstallRollback {
public:
    // A folder this run made (installation folder, Start Menu folders), in the order made.
    void NoteFolderCreated(const std::string& folder);
    // Before extraction into folder: puts back the files a killed run left moved aside (their
    // number), then moves the old log aside, since the extraction starts a new one.
    int Begin(const std::string& folder, const std::string& logName);
    // Before an entry is extracted: notes the folders its stored path will make and its file.
    void NoteEntry(const std::string& storedName);
    // An existing destination, moved aside before it is replaced. False when it cannot be.
    bool MoveAside(const std::string& path);
    // An entry that failed left no file of its own: the one it was to replace goes back.
    void EntryFailed(const std::string& storedName);
    // Before the finishing sequence: a copy of the record and the registry values it changes.
    void FinishingStarts(const std::string& recordName);
    // The run has finished: the files moved aside go.
    void Commit();

    // A run refused before extraction: only the folders it made go, when empty.
    void RemoveCreatedFolders();
    // Removes the files and folders the run made, puts back what it replaced, the record and
    // the registry values. The warning line that says so.
    std::string RollBack();

private:
    std::string Replaced(const std::string& relative) const;
    int RemoveCreated();

    std::string folder_;
    bool madeFolder_ = false; // this run made folder_
    TNameList files_;         // relative paths of the files the run made
    TNameList folders_;       // relative paths of the folders, parents first
    TNameList moved_;         // relative paths of the files moved aside
    TNameList checked_;       // parent folders already noted or found there
    std::vector<std::string> created_;
    TRegistrySnapshot registry_;
};

} // namespace setup
