/*
 * Gives the settings file's path and a value's read problem as text ready to show.
 */
#include "ui/setting_texts.h"

#include <QCoreApplication>

#include "settings/settings_path.h"

namespace zelk {

QString shownSettingsFilePath() {
    return QString::fromStdString(settingsFilePath().string());
}

QString shownSettingProblem(const SettingValue& value) {
    QString text =
        QCoreApplication::translate(kSettingProblemContext, settingProblemTemplate(value.problem));
    // Asked first because arg() on a text without %1 warns at run time.
    if (text.contains(QLatin1String("%1"))) text = text.arg(QString::fromLocal8Bit(value.detail));
    return text;
}

}  // namespace zelk
