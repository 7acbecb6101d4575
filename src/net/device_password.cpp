/*
 * Hands out the default password through a replaceable function pointer, held in an atomic so that
 * installing and reading it need no lock.
 */
#include "net/device_password.h"

#include <atomic>

#include "settings/settings_file.h"

namespace zelk {
namespace {

std::atomic<PasswordSource> g_passwordSource{nullptr};

std::string settingsFileSource() {
    const SettingValue setting = readSetting(kDefaultPasswordSetting);
    if (setting.state == SettingValue::State::Exact) return setting.value;
    return std::string(kDefaultDevicePassword);
}

}  // namespace

void setDefaultPasswordSource(PasswordSource source) {
    g_passwordSource.store(source);
}

std::string defaultDevicePassword() {
    // Loaded once, so the pointer tested is the one called even if another is installed meanwhile.
    if (PasswordSource source = g_passwordSource.load()) return source();
    return std::string(kDefaultDevicePassword);
}

void useDefaultPasswordSetting() {
    setDefaultPasswordSource(&settingsFileSource);
}

}  // namespace zelk
