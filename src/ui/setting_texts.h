// The settings layer's findings in the window's words: the file's name as shown and why a
// value could not be read, in the user's language.
#pragma once

#include <QString>

#include "settings/settings_file.h"

namespace zelk {

QString shownSettingsFilePath();
// A clause that completes "... because ...".
QString shownSettingProblem(const SettingValue& value);

}  // namespace zelk
