// The default device password: a setting of the address assignment, read when the caller
// gives no password. The program never writes it and never logs or shows it.
//
// Without an installed source the value is the setting's default (kDefaultPasswordSetting).
// Programs install the settings file's key with useDefaultPasswordSetting(); tests install
// their own.
#pragma once

#include <string>
#include <string_view>

#include "settings/setting_keys.h"

namespace zelk {

inline constexpr std::string_view kDefaultDevicePassword = kDefaultPasswordSetting.defaultValue;

using PasswordSource = std::string (*)();
// Installed once before the first address assignment; null puts the built-in value back.
void setDefaultPasswordSource(PasswordSource source);
std::string defaultDevicePassword();

// Installs Device/DefaultPassword of the user's settings file, read afresh at each call. A
// value that cannot be read exactly gives the built-in password here, so callers that send
// on the user's behalf read the setting themselves first (readSetting) and stop there.
void useDefaultPasswordSetting();

}  // namespace zelk
