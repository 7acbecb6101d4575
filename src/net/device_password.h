// The default device password: a setting of the address assignment, read when the caller
// gives no password. The program never writes it and never logs or shows it.
//
// The engine knows no settings file; the application installs a source that reads its
// own (the Qt layer: key Device/DefaultPassword of the user's settings file). Without an
// installed source, or when the setting is absent, the value is kDefaultDevicePassword.
#pragma once

#include <string>

namespace zelk {

inline constexpr char kDefaultDevicePassword[] = "qrnv";

using PasswordSource = std::string (*)();
// Installed once before the first address assignment; null puts the built-in value back.
void setDefaultPasswordSource(PasswordSource source);
std::string defaultDevicePassword();

}  // namespace zelk
