// TEMPORARY: reads Device/DefaultPassword as the settings file gives it, until the exact
// reading of the setting is merged. Delete this file then.
#include <QVariant>

#include "net/device_password.h"
#include "ui/password_setting.h"
#include "ui/program_settings.h"

namespace zelk {
namespace {

std::string settingsPassword() {
    const QVariant value = openProgramSettings()->value(QStringLiteral("Device/DefaultPassword"));
    return value.isValid() ? value.toString().toStdString() : kDefaultDevicePassword;
}

}  // namespace

void installPasswordSetting() {
    setDefaultPasswordSource(&settingsPassword);
}

}  // namespace zelk
