// LastAdapter written into the settings file without changing any other byte of it.
#include "ui/settings_line_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "ui/password_setting.h"

namespace zelk {
namespace {

struct Case {
    const char* what;
    // A null array means no file is created; an empty one, as from "", creates a file of zero
    // bytes.
    QByteArray before;
    QByteArray after;
};

// GoogleTest finds this by argument-dependent lookup and names the case by its text in place of a
// byte dump.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class SettingsLineWriter : public ::testing::TestWithParam<Case> {};

QByteArray readAll(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST_P(SettingsLineWriter, ChangesOnlyTheKeysLine) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // In the case without a file, "sub" does not exist either, so the writer has to make the
    // folder as well.
    const QString path = dir.filePath("sub/zelk-node-setup.conf");
    if (!c.before.isNull()) {
        QDir().mkpath(dir.filePath("sub"));
        // The inner scope closes the file, which flushes it before the writer opens the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.before);
    }
    QString error;
    ASSERT_TRUE(writeSettingsLine(path, "%General", "LastAdapter", "3232235786", &error))
        << error.toStdString();
    // The whole content is compared, so a changed line ending or lost trailing space fails too.
    EXPECT_EQ(readAll(path).toStdString(), c.after.toStdString());

    // What Qt's reader and the password reader make of the result.
    QSettings settings(path, QSettings::IniFormat);
    // Qt reads the section [%General] as the group "General"; keys under a plain [General] have no
    // group prefix.
    EXPECT_EQ(settings.value("General/LastAdapter").toString(), "3232235786");
}

// A semicolon, a comma, trailing spaces and CRLF endings are what parsing and rewriting the file
// could alter.
const QByteArray kPassword = "[Device]\r\nDefaultPassword=pa;ss,wo  \r\n";

// A new key goes directly below its section header, before Other=a,b. A replaced line is rewritten
// whole, so " LastAdapter = 2" loses its spaces, while the 7 under [Device] stays.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLineWriter,
    ::testing::Values(
        Case{"no file yet", QByteArray(), "[%General]\nLastAdapter=3232235786\n"},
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
             "[Device]\nLastAdapter=7\n[%General]\nLastAdapter=3232235786\n"}));

TEST(SettingsLineWriterPassword, TheDefaultPasswordReadsTheSameAfterAWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath("zelk-node-setup.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Device]\nDefaultPassword=pa;ss,wo\n");
    // Closing flushes the text; the writer would otherwise find the file still incomplete.
    file.close();
    ASSERT_TRUE(writeSettingsLine(path, "%General", "LastAdapter", "5"));
    const DefaultPasswordSetting setting = readDefaultPasswordSetting(path);
    // Exact with the full value shows that neither the semicolon nor the comma cut the password
    // short.
    EXPECT_EQ(setting.state, DefaultPasswordSetting::State::Exact);
    EXPECT_EQ(setting.value, "pa;ss,wo");
}

// A folder that cannot be made (a plain file stands in its place) fails even for root.
TEST(SettingsLineWriterFailure, AFileThatCannotBeWrittenIsReported) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(writeSettingsLine(dir.filePath("config/Zelk/zelk-node-setup.conf"), "%General",
                                   "LastAdapter", "5", &error));
    // Besides returning false, the writer must fill in the error text.
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace zelk
