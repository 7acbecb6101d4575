// One key written into the settings file without changing any other byte of it, and the
// file replaced whole or not at all.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "settings/settings_file.h"
#include "settings_test_support.h"

namespace zelk::test {
namespace {

struct Case {
    const char* what;
    std::optional<std::string> before;
    std::string after;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class SettingLineWrite : public ::testing::TestWithParam<Case> {};

TEST_P(SettingLineWrite, ChangesOnlyTheKeysLine) {
    const Case& c = GetParam();
    TemporaryFolder dir;
    const auto path = dir / "sub/zelk-node-setup.conf";
    if (c.before) writeFile(path, *c.before);
    std::string error;
    ASSERT_TRUE(writeSetting(kLastAdapterSetting, "3232235786", path, error)) << error;
    EXPECT_EQ(readFile(path), c.after);
    EXPECT_EQ(readSetting(kLastAdapterSetting, path).value, "3232235786");
}

const std::string kPassword = "[Device]\r\nDefaultPassword=pa;ss,wo  \r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingLineWrite,
    ::testing::Values(
        Case{"no file yet", std::nullopt, "[%General]\nLastAdapter=3232235786\n"},
        Case{"an empty file", "", "[%General]\nLastAdapter=3232235786\n"},
        Case{"the key replaced, the password kept byte for byte",
             "[%General]\nLastAdapter=1\n" + kPassword,
             "[%General]\nLastAdapter=3232235786\n" + kPassword},
        Case{"the section added after a last line without its ending",
             "[Device]\nDefaultPassword=\"  pad  \"",
             "[Device]\nDefaultPassword=\"  pad  \"\n[%General]\nLastAdapter=3232235786\n"},
        Case{"the key added under its existing section", "; kept\n[%General]\nOther=a,b\n",
             "; kept\n[%General]\nLastAdapter=3232235786\nOther=a,b\n"},
        Case{"a key of the same name in another section left alone",
             "[Device]\nLastAdapter=7\n[%General]\n LastAdapter = 2\n",
             "[Device]\nLastAdapter=7\n[%General]\nLastAdapter=3232235786\n"},
        Case{"every spelling the reader takes replaced",
             "General\\LastAdapter=1\n[General]\nLastAdapter=2\n",
             "General\\LastAdapter=3232235786\n[General]\nLastAdapter=3232235786\n"},
        Case{"a byte order mark kept", "\xEF\xBB\xBF[%General]\nLastAdapter=1\n",
             "\xEF\xBB\xBF[%General]\nLastAdapter=3232235786\n"}));

TEST(SettingWrite, TheDefaultPasswordReadsTheSameAfterAWrite) {
    TemporaryFolder dir;
    const auto path = dir / "zelk-node-setup.conf";
    writeFile(path, "[Device]\nDefaultPassword=pa;ss,wo\n");
    std::string error;
    ASSERT_TRUE(writeSetting(kLastAdapterSetting, "5", path, error)) << error;
    const SettingValue setting = readSetting(kDefaultPasswordSetting, path);
    EXPECT_EQ(setting.state, SettingValue::State::Exact);
    EXPECT_EQ(setting.value, "pa;ss,wo");
}

// The file holds the device password: a fresh folder and file are the user's alone, and a
// mode the user chose stays.
TEST(SettingWrite, MakesFolders0700AndTheFile0600AndKeepsAnExistingMode) {
    TemporaryFolder dir;
    const auto path = dir / "config/Zelk/zelk-node-setup.conf";
    const mode_t umaskBefore = umask(0);  // the modes must not depend on a generous umask
    std::string error;
    ASSERT_TRUE(writeSetting(kLastAdapterSetting, "1", path, error)) << error;
    umask(umaskBefore);
    struct stat info {};
    for (const auto& folder : {dir / "config", dir / "config/Zelk"}) {
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(writeSetting(kLastAdapterSetting, "2", path, error)) << error;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(SettingWrite, ALinkIsWrittenThroughToItsFile) {
    TemporaryFolder dir;
    writeFile(dir / "dotfiles/zelk.conf", "[Device]\nDefaultPassword=x\n");
    std::filesystem::create_directories(dir / "Zelk");
    std::filesystem::create_symlink(dir / "dotfiles/zelk.conf", dir / "Zelk/zelk-node-setup.conf");
    std::string error;
    ASSERT_TRUE(writeSetting(kLastAdapterSetting, "9", dir / "Zelk/zelk-node-setup.conf", error))
        << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Zelk/zelk-node-setup.conf"));
    EXPECT_EQ(readFile(dir / "dotfiles/zelk.conf"),
              "[Device]\nDefaultPassword=x\n[%General]\nLastAdapter=9\n");
}

// What could not be read is never replaced, and a write that cannot be made says why.
TEST(SettingWrite, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
    TemporaryFolder dir;
    writeFile(dir / "config", "");  // a plain file where a folder must be made
    std::filesystem::create_directories(dir / "Zelk/zelk-node-setup.conf");  // a folder in place
    for (const auto& path :
         {dir / "config/Zelk/zelk-node-setup.conf", dir / "Zelk/zelk-node-setup.conf"}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(writeSetting(kLastAdapterSetting, "5", path, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Zelk/zelk-node-setup.conf"));
    EXPECT_EQ(readFile(dir / "config"), "");
}

// A full disk, stood in for by a file size limit below the new file's size: every key of the
// table, written into a file that holds the password, leaves the old file byte for byte.
TEST(SettingWrite, AFullDiskLeavesTheOldFileByteForByte) {
    TemporaryFolder dir;
    const auto path = dir / "zelk-node-setup.conf";
    const std::string before = "[%General]\nLastAdapter=1\n[Device]\nDefaultPassword=pa;ss,wo\n";
    // Without this the kernel ends the process at the limit instead of failing the write.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    for (const SettingKey* key : kSettingKeys) {
        SCOPED_TRACE(std::string(key->section) + "/" + std::string(key->name));
        writeFile(path, before);
        rlimit limit = oldLimit;
        limit.rlim_cur = before.size() / 2;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::string error;
        const bool written = writeSetting(*key, "3232235786", path, error);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        EXPECT_FALSE(written);
        EXPECT_EQ(error, "File too large");
        EXPECT_EQ(readFile(path), before);
        // No temporary file left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
    std::signal(SIGXFSZ, oldHandler);
}

TEST(SettingWrite, AValueWithALineBreakIsRefused) {
    TemporaryFolder dir;
    std::string error;
    EXPECT_FALSE(writeSetting(kLastAdapterSetting, "1\n[Device]", dir / "z.conf", error));
    EXPECT_FALSE(std::filesystem::exists(dir / "z.conf"));
}

}  // namespace
}  // namespace zelk::test
