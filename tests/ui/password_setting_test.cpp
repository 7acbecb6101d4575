// Device/DefaultPassword read from the settings file exactly as the user wrote it.
#include "ui/password_setting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <ostream>

namespace zelk {
namespace {

using State = DefaultPasswordSetting::State;

// One settings file and the reading expected from it. The "" in the Unreadable rows is never
// compared; for those the test itself demands an empty value.
struct Case {
    const char* what;
    // Written byte for byte. Built from a C string, so it ends at the first NUL; "" still creates
    // the file, with zero bytes.
    QByteArray file;
    State state;
    std::string value;  // Exact: the bytes to send
};

// Test listings name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class PasswordSettingFile : public ::testing::TestWithParam<Case> {};

// Each case gets its own temporary directory, removed when the test ends, so no case can read the
// file of another.
TEST_P(PasswordSettingFile, IsReadExactlyOrNotAtAll) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("zelk-node-setup.conf");
    QFile file(path);
    // Opened without QIODevice::Text, so line ends such as the "\r\n" case reach the disk
    // unchanged on every platform.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.file);
    // QFile buffers its writes; closing flushes them before the reader opens the same path.
    file.close();

    const DefaultPasswordSetting setting = readDefaultPasswordSetting(path);
    EXPECT_EQ(setting.state, c.state);
    // Absent is compared too: without the key the value must be "qrnv", while a key with nothing
    // after the equals sign is Exact with "".
    if (c.state != State::Unreadable) {
        EXPECT_EQ(setting.value, c.value);
    } else {
        EXPECT_FALSE(setting.problem.isEmpty());
        EXPECT_TRUE(setting.value.empty()) << "nothing to send";
    }
}

// The literals are escaped for C++ first: "quoted escapes" puts "a\"b\\c,;" in the file, which
// must read as a"b\c,;. The control character's literal is split because \x01b would be taken as
// one hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordSettingFile,
    ::testing::Values(
        Case{"no file", "", State::Absent, "qrnv"},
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
        Case{"empty", "[Device]\nDefaultPassword=\n", State::Exact, ""},
        Case{"the last one counts", "[Device]\nDefaultPassword=one\nDefaultPassword=two\n",
             State::Exact, "two"},
        Case{"the general section's spelling", "[General]\nDevice\\DefaultPassword=g;en\n",
             State::Exact, "g;en"},
        Case{"a comment line", "[Device]\n; DefaultPassword=old\nDefaultPassword=new\n",
             State::Exact, "new"},
        Case{"not UTF-8", "[Device]\nDefaultPassword=p\xe4ss\n", State::Unreadable, ""},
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
        // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
        // two descriptions must still differ after the replacement: "not UTF-8" becomes not_UTF_8,
        // "UTF-8" becomes UTF_8.
        std::string name;
        for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
        return name;
    });

}  // namespace
}  // namespace zelk
