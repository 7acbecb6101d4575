// A key read from the settings file exactly as the user wrote it, or not at all.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include "settings/settings_file.h"
#include "settings_test_support.h"

namespace zelk::test {
namespace {

using State = SettingValue::State;

// One settings file and what reading the password from it must give. Cases with Unreadable leave
// value empty; for them the test asks for a problem text instead.
struct Case {
    const char* what;
    std::string file;
    State state;
    std::string value;  // Exact: the bytes to send; Absent: the default
};

// Test listings name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class PasswordSettingFile : public ::testing::TestWithParam<Case> {};

TEST_P(PasswordSettingFile, IsReadExactlyOrNotAtAll) {
    const Case& c = GetParam();
    TemporaryFolder dir;
    const auto path = dir / "zelk-node-setup.conf";
    writeFile(path, c.file);

    const SettingValue setting = readSetting(kDefaultPasswordSetting, path);
    EXPECT_EQ(setting.state, c.state);
    if (c.state != State::Unreadable) {
        // In the Absent state the value carries the built-in default, so this one check covers
        // both states.
        EXPECT_EQ(setting.value, c.value);
    } else {
        // The state has to be checked along with the value: a password deliberately set to nothing
        // is Exact with an empty value, and only the state and the problem text tell it from a
        // failed read.
        EXPECT_FALSE(settingProblemText(setting).empty());
        EXPECT_TRUE(setting.value.empty()) << "nothing to send";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordSettingFile,
    ::testing::Values(
        Case{"no key", "", State::Absent, "qrnv"},
        Case{"another section's key", "[Other]\nDefaultPassword=x\n", State::Absent, "qrnv"},
        Case{"plain", "[%General]\nLastAdapter=1\n[Device]\nDefaultPassword=s3cret\n", State::Exact,
             "s3cret"},
        Case{"commas", "[Device]\nDefaultPassword=ab,cd\n", State::Exact, "ab,cd"},
        Case{"semicolon", "[Device]\nDefaultPassword=pa;ss\n", State::Exact, "pa;ss"},
        Case{"unquoted spaces are trimmed", "[Device]\nDefaultPassword =  pad  \r\n", State::Exact,
             "pad"},
        Case{"quoted spaces are kept", "[Device]\nDefaultPassword=\"  pad  \"\n", State::Exact,
             "  pad  "},
        Case{"quoted escapes", "[Device]\nDefaultPassword=\"a\\\"b\\\\c,;\"\n", State::Exact,
             "a\"b\\c,;"},
        Case{"unquoted backslashes and quotes are plain", "[Device]\nDefaultPassword=a\\nb\"c\n",
             State::Exact, "a\\nb\"c"},
        Case{"an equals sign", "[Device]\nDefaultPassword=a=b\n", State::Exact, "a=b"},
        Case{"UTF-8", "[Device]\nDefaultPassword=p\xc3\xa4ss\xe2\x82\xac\n", State::Exact,
             "p\xc3\xa4ss\xe2\x82\xac"},
        Case{"a byte order mark before the first section",
             "\xEF\xBB\xBF[Device]\nDefaultPassword=bom\n", State::Exact, "bom"},
        Case{"empty", "[Device]\nDefaultPassword=\n", State::Exact, ""},
        Case{"the last one counts", "[Device]\nDefaultPassword=one\nDefaultPassword=two\n",
             State::Exact, "two"},
        Case{"the general section's spelling", "[General]\nDevice\\DefaultPassword=g;en\n",
             State::Exact, "g;en"},
        Case{"the slashed spelling before any section", "Device/DefaultPassword=top\n",
             State::Exact, "top"},
        Case{"a comment line", "[Device]\n; DefaultPassword=old\nDefaultPassword=new\n",
             State::Exact, "new"},
        Case{"not UTF-8", "[Device]\nDefaultPassword=p\xe4ss\n", State::Unreadable, ""},
        Case{"an overlong UTF-8 form", "[Device]\nDefaultPassword=\xc0\xaf\n", State::Unreadable,
             ""},
        Case{"a control character",
             "[Device]\nDefaultPassword=a\x01"
             "b\n",
             State::Unreadable, ""},
        Case{"an unclosed quote", "[Device]\nDefaultPassword=\"abc\n", State::Unreadable, ""},
        Case{"text after the closing quote", "[Device]\nDefaultPassword=\"ab\"c\n",
             State::Unreadable, ""},
        Case{"another escape inside quotes", "[Device]\nDefaultPassword=\"a\\nb\"\n",
             State::Unreadable, ""}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name;
        // GoogleTest wants only letters, digits and underscores here, so "another section's key"
        // becomes another_section_s_key. Descriptions must be plain ASCII and still differ after
        // this replacement, because test names must be unique.
        for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
        return name;
    });

TEST(SettingsFileItself, NoFileOrNoFolderMeansTheDefault) {
    TemporaryFolder dir;
    // The second path lacks its parent folder too, which must count as a missing file and not as a
    // problem to report.
    for (const auto& path : {dir / "none.conf", dir / "no-folder/none.conf"}) {
        const SettingValue setting = readSetting(kDefaultPasswordSetting, path);
        EXPECT_EQ(setting.state, State::Absent);
        EXPECT_EQ(setting.value, "qrnv");
    }
}

// Never taken for a file without the key: the built-in password must not go out in its name.
TEST(SettingsFileItself, AFolderInItsPlaceIsReported) {
    TemporaryFolder dir;
    // On Linux a folder can be opened for reading and only the read itself fails, so a reader that
    // checks the opening alone would see an empty file here.
    std::filesystem::create_directories(dir / "zelk-node-setup.conf");
    const SettingValue setting = readSetting(kDefaultPasswordSetting, dir / "zelk-node-setup.conf");
    EXPECT_EQ(setting.state, State::Unreadable);
    EXPECT_EQ(settingProblemText(setting), "a folder stands in the file's place");
}

TEST(SettingsFileItself, AFileThatCannotBeReadIsReported) {
    TemporaryFolder dir;
    const auto path = dir / "zelk-node-setup.conf";
    writeFile(path, "[Device]\nDefaultPassword=x\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // Root reads any file; without its file-system identity it reads as its user would.
    const bool root = geteuid() == 0;
    // Leaving file-system user 0 also drops the capabilities that let root pass over file modes;
    // without that, mode 0 would not stop the read.
    if (root) setfsuid(65534);
    const SettingValue setting = readSetting(kDefaultPasswordSetting, path);
    // Switched back before the checks, so that whatever follows has root's file access again even
    // if a check fails.
    if (root) setfsuid(0);
    EXPECT_EQ(setting.state, State::Unreadable);
    // The part in brackets is the system's own message for EACCES, so the test expects it
    // untranslated.
    EXPECT_EQ(settingProblemText(setting), "the file cannot be read (Permission denied)");
}

TEST(SettingsFileItself, AnotherKindOfFileInItsPlaceIsReportedWithoutWaiting) {
    TemporaryFolder dir;
    const auto path = dir / "zelk-node-setup.conf";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // reader that simply opened the path would hang this test rather than fail it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const SettingValue setting = readSetting(kDefaultPasswordSetting, path);
    EXPECT_EQ(setting.state, State::Unreadable);
    EXPECT_EQ(setting.problem, SettingProblem::FileUnreadable);
}

TEST(IntegerSetting, OutOfRangeOrNotANumberGivesTheDefault) {
    TemporaryFolder dir;
    const auto path = dir / "zelk-node-setup.conf";
    // The accepted range runs from INT32_MIN to UINT32_MAX, which no 32-bit type can hold, hence
    // long long. 4294967296 is one too large and gives the default 0, where clamping would give
    // 4294967295; 12abc gives 0 as well, not the 12 it begins with.
    const std::pair<const char*, long long> cases[] = {
        {"[%General]\nLastAdapter=3232235786\n", 3232235786},
        {"[%General]\nLastAdapter = -1062712063 \n", -1062712063},
        {"[General]\nLastAdapter=\"42\"\n", 42},
        {"[%General]\nLastAdapter=4294967296\n", 0},
        {"[%General]\nLastAdapter=12abc\n", 0},
        {"[%General]\nLastAdapter=\n", 0},
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        writeFile(path, file);
        EXPECT_EQ(readIntegerSetting(kLastAdapterSetting, INT32_MIN, UINT32_MAX, path), expected);
    }
}

}  // namespace
}  // namespace zelk::test
