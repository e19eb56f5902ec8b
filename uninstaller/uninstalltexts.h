// The uninstaller's messages.
#pragma once

#include <string>

namespace uninstall {

inline constexpr const char* MsgNoRecord =
    "Installer could not locate the configuration file (Install.ini)!\n Make sure you run the "
    "uninstaller in the base folder of Tarnwick.";
inline constexpr const char* MsgNoLog =
    "Installer could not locate the Installation Log file! \n Make sure you run the uninstaller "
    "in the base folder of Tarnwick.";
// A record that names another folder (or none) would send the removal elsewhere.
inline constexpr const char* MsgRecordNotThisFolder =
    "The configuration file (Install.ini) does not describe the folder of this uninstaller, "
    "so nothing was removed.\n Make sure you run the uninstaller in the base folder of Tarnwick.";
// The folder's name has no form the command interpreter can read; followed by the folder.
inline const std::string MsgRemoveFolderByHand =
    "Tarnwick has been uninstalled, but its folder could not be removed automatically. Please "
    "delete this folder yourself: ";

} // namespace uninstall
