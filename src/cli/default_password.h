// The default device password, from the same setting as the window's: key
// Device/DefaultPassword of ~/.config/Zelk/zelk-node-setup.conf, read afresh each time,
// or the built-in password when the key is absent (or the build has no Qt, which reads it).
#pragma once

#include <string>

namespace zelk::cli {

// Once, before anything is sent: names the settings file as the window does and installs
// the setting as the engine's password source.
void useWindowPasswordSetting();
// False with the reason in error when the key is there but cannot be read exactly: nothing
// may then be sent in its name.
bool readDefaultPassword(std::string& password, std::string& error);

}  // namespace zelk::cli
