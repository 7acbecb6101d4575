// The settings file's place: the XDG rule, the same for the window and zelkctl.
#include "settings/settings_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zelk {
namespace {

// Puts one environment variable back as it was when the scope ends, so a test that changes it
// leaves nothing behind for later tests in the same process. Only the pointer to the name is kept,
// so pass a literal or a string that outlives the object.
class Environment {
  public:
    explicit Environment(const char* name) : m_name(name) {
        // The value is copied, because a later setenv may invalidate the pointer getenv returned.
        // A variable that was not set leaves m_saved empty, which the destructor keeps apart from
        // one set to "".
        if (const char* value = std::getenv(name)) m_saved = value;
    }
    ~Environment() {
        if (m_saved)
            setenv(m_name, m_saved->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // Null removes the variable and "" sets it to nothing; the tables below try both.
    void set(const char* value) {
        if (value)
            setenv(m_name, value, 1);
        else
            unsetenv(m_name);
    }

  private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

TEST(SettingsPath, FollowsXdgConfigHomeOrTheHomeFolder) {
    Environment home("HOME");
    Environment xdg("XDG_CONFIG_HOME");
    home.set("/home/ada");
    // Only the absolute path in the first case replaces the default, and Zelk/zelk-node-setup.conf
    // is appended to whichever folder wins.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/cfg", "/tmp/cfg/Zelk/zelk-node-setup.conf"},
        {nullptr, "/home/ada/.config/Zelk/zelk-node-setup.conf"},
        {"", "/home/ada/.config/Zelk/zelk-node-setup.conf"},
        // The XDG rule: a relative path is invalid and ignored.
        {"relative/cfg", "/home/ada/.config/Zelk/zelk-node-setup.conf"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        xdg.set(value);
        EXPECT_EQ(settingsFilePath().string(), expected);
    }
}

TEST(SettingsPath, TheStateFolderFollowsXdgStateHomeOrTheHomeFolder) {
    Environment home("HOME");
    Environment xdg("XDG_STATE_HOME");
    home.set("/home/ada");
    const std::pair<const char*, const char*> cases[] = {
        {"/srv/state", "/srv/state/zelk-node-setup"},
        {nullptr, "/home/ada/.local/state/zelk-node-setup"},
        {"", "/home/ada/.local/state/zelk-node-setup"},
        {"relative/state", "/home/ada/.local/state/zelk-node-setup"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        xdg.set(value);
        EXPECT_EQ(stateFolderPath().string(), expected);
    }
}

}  // namespace
}  // namespace zelk
