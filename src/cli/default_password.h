// The default device password, from the same setting as the window's: key
// Device/DefaultPassword of the user's settings file (src/settings), read afresh each time,
// or the built-in password when the key is absent.
#pragma once

#include <string>

namespace zelk::cli {

// Once, before anything is sent: installs the setting as the engine's password source.
void useWindowPasswordSetting();
// False with the reason in error when the key is there but cannot be read exactly, or the
// file exists but cannot be read: nothing may then be sent in its name.
bool readDefaultPassword(std::string& password, std::string& error);

}  // namespace zelk::cli
