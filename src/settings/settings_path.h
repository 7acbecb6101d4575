// Where the settings file lives: $XDG_CONFIG_HOME/Zelk/zelk-node-setup.conf, or
// ~/.config/Zelk/zelk-node-setup.conf when XDG_CONFIG_HOME is unset, empty or relative
// (the XDG rule). The same file for the window and zelkctl. Their state (the change journal,
// the window's layout) lives in $XDG_STATE_HOME/zelk-node-setup, or
// ~/.local/state/zelk-node-setup, by the same rule.
//
// Threads: any; the environment is read at each call.
#pragma once

#include <filesystem>

namespace zelk {

// The folder and file names under the configuration folder; the window also names itself
// by them (its application and desktop file names).
inline constexpr char kOrganizationName[] = "Zelk";
inline constexpr char kApplicationName[] = "zelk-node-setup";

std::filesystem::path settingsFilePath();
std::filesystem::path stateFolderPath();

}  // namespace zelk
