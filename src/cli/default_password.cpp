/*
 * Connects zelkctl to the stored default password: one function installs the setting as the
 * engine's source, the other reads it and turns an unreadable setting into a message.
 */
#include "cli/default_password.h"

#include "net/device_password.h"
#include "settings/settings_file.h"
#include "settings/settings_path.h"

namespace zelk::cli {

void useWindowPasswordSetting() {
    useDefaultPasswordSetting();
}

bool readDefaultPassword(std::string& password, std::string& error) {
    const SettingValue setting = readSetting(kDefaultPasswordSetting);
    if (setting.state == SettingValue::State::Unreadable) {
        error = "the default device password of " + settingsFilePath().string() +
                " (key Device/DefaultPassword) was not sent, because " +
                settingProblemText(setting) +
                "; give the device's password with --password-file or --password-stdin, or "
                "correct the setting";
        return false;
    }
    // States other than Unreadable all end here; on failure password keeps what it held.
    password = setting.value;
    return true;
}

}  // namespace zelk::cli
