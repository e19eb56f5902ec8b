// The questions setup.exe asks, word for word: the wizard asks them, /S answers them by text,
// and the tests and the end-to-end driver recognise them.
#pragma once

namespace setup {

inline constexpr const char* kCreateFolderQuestion =
    "Directory does not exist. Do you want the installer to create it?";
inline constexpr const char* kUpdateShortcutsQuestion =
    "Start Menu Folder already exists ! Do you want to update existing shortcuts in start menu?";
inline constexpr const char* kEnvironmentQuestion =
    "Previously installed Tarnwik version is newer.Do you want to change enviromental "
    "settings(PATH , Pelmet)?";
inline constexpr const char* kCancelQuestion =
    "Are you sure that you want to cancel the installation?";
// The payload failed its check; what failed follows on a line of its own.
inline constexpr const char* kDamagedPayloadMessage =
    "The installation files are damaged or incomplete. Nothing was changed on this computer. "
    "Download the setup again (or copy all of its files again) and start it once more.";

} // namespace setup
