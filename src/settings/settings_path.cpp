#include "settings/settings_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zelk {
namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // A service started without HOME still has a home in the password database.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

// The XDG rule: a variable unset, empty or relative is ignored.
std::filesystem::path xdgFolder(const char* variable, const char* underHome) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return xdg;
    return homeFolder() / underHome;
}

}  // namespace

std::filesystem::path settingsFilePath() {
    return xdgFolder("XDG_CONFIG_HOME", ".config") / kOrganizationName /
           (std::string(kApplicationName) + ".conf");
}

std::filesystem::path stateFolderPath() {
    return xdgFolder("XDG_STATE_HOME", ".local/state") / kApplicationName;
}

}  // namespace zelk
