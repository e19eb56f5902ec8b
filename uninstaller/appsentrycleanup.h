// Takes the installation out of the system's list of installed programs.
#pragma once

#include <string>

namespace uninstall {

// Deletes the product's entry when it names this installation's folder; an entry of another
// installation (a later one in another folder) stays. Raises nothing.
void RemoveAppsEntry(const std::string& installationFolder);

} // namespace uninstall
