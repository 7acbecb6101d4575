#include "cli/default_password.h"

#include "net/device_password.h"

#if ZELK_WITH_PASSWORD_SETTING
#include <QCoreApplication>

#include "ui/password_setting.h"
#endif

namespace zelk::cli {

#if ZELK_WITH_PASSWORD_SETTING

void useWindowPasswordSetting() {
    // The window's names, so that QSettings finds the window's file; no application object
    // is needed for that.
    QCoreApplication::setOrganizationName("Zelk");
    QCoreApplication::setApplicationName("zelk-node-setup");
    installPasswordSetting();
}

bool readDefaultPassword(std::string& password, std::string& error) {
    const DefaultPasswordSetting setting = readDefaultPasswordSetting();
    if (setting.state == DefaultPasswordSetting::State::Unreadable) {
        error = "the default device password of " + settingsFilePath().toStdString() +
                " (key Device/DefaultPassword) was not sent, because " +
                setting.problem.toStdString() +
                "; give the device's password with --password-file or --password-stdin, or "
                "correct the setting";
        return false;
    }
    password = setting.value;
    return true;
}

#else

void useWindowPasswordSetting() {}

bool readDefaultPassword(std::string& password, std::string&) {
    password = defaultDevicePassword();
    return true;
}

#endif

}  // namespace zelk::cli
