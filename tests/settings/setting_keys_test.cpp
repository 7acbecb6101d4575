// The table of keys is the one list: the window's manual page names every key of it.
#include "settings/setting_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace zelk {
namespace {

TEST(SettingKeys, EachKeyOnceAndInTheWindowsManualPage) {
    std::ifstream page(ZELK_MAN_DIR "/zelk-node-setup.1");
    ASSERT_TRUE(page);
    const std::string text{std::istreambuf_iterator<char>(page), {}};
    std::set<std::string> seen;
    for (const SettingKey* key : kSettingKeys) {
        const std::string name = std::string(key->section) + "/" + std::string(key->name);
        EXPECT_TRUE(seen.insert(name).second) << name << " twice in the table";
        EXPECT_NE(text.find("\n.B " + name + "\n"), std::string::npos)
            << name << " is missing from docs/man/zelk-node-setup.1 (FILES)";
    }
}

}  // namespace
}  // namespace zelk
