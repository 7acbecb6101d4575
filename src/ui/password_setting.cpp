/*
 * Looks through the settings file's raw bytes for one key and turns what follows its equals sign
 * into password bytes, or into the reason why it cannot. readDefaultPasswordSetting goes over the
 * lines and keeps the last match; decodeValue then checks that text and takes off its quotes. The
 * engine gets there through engineSource, which reduces the outcome to a plain string, while other
 * callers see the state and the problem. Nothing is kept between calls.
 */
#include "ui/password_setting.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSettings>
#include <QStringDecoder>
#include <optional>

#include "net/device_password.h"

namespace zelk {
namespace {

constexpr char kSection[] = "Device";
constexpr char kKey[] = "DefaultPassword";

// Takes off spaces and tabs only, where QByteArray::trimmed() would also remove other whitespace
// such as a form feed.
QByteArray trimmedSpaces(QByteArray text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
    return text;
}

// Whether this line sets the key: in section [Device], or as Device\DefaultPassword (or with
// '/') in the general section, the two spellings Qt's own reader accepts.
bool isTheKey(const QByteArray& section, const QByteArray& key) {
    // Inside [Device] only the bare name counts, in exactly this case; a line
    // Device/DefaultPassword there does not match.
    if (section == kSection) return key == kKey;
    const bool general = section.isEmpty() || section == "General" || section == "%General";
    const QByteArray full = QByteArray(kSection) + '/' + kKey;
    const QByteArray backslashed = QByteArray(kSection) + '\\' + kKey;
    return general && (key == full || key == backslashed);
}

DefaultPasswordSetting unreadable(const QString& problem) {
    return {DefaultPasswordSetting::State::Unreadable, {}, problem};
}

// The value's text, as written after '=', to the bytes it stands for.
DefaultPasswordSetting decodeValue(const QByteArray& written) {
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call. The decoder runs only when its result is converted to QString, so hasError() means
    // something only after the next line. The decoded text is dropped, as the original bytes are
    // what is passed on.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(written));
    if (utf8.hasError())
        return unreadable(QCoreApplication::translate("zelk::PasswordSetting",
                                                      "it holds bytes that are not UTF-8"));
    for (const char c : written) {
        // Where char is signed, the bytes of a letter such as é (C3 A9) are negative and would
        // pass for control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            return unreadable(QCoreApplication::translate("zelk::PasswordSetting",
                                                          "it holds a control character"));
    }

    const QByteArray text = trimmedSpaces(written);
    // Without an opening quote every byte stands for itself, backslashes and later quotes
    // included. Nothing after '=' gives an Exact empty password, not the built-in one.
    if (!text.startsWith('"'))
        return {DefaultPasswordSetting::State::Exact, text.toStdString(), {}};

    std::string value;
    // Starts after the opening quote. For "a\"b" the backslash at 2 adds the quote at 3 and skips
    // it, b follows, and the quote at 5 is the last of 6 bytes, so the value is a"b.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (i != text.size() - 1)
                return unreadable(QCoreApplication::translate(
                    "zelk::PasswordSetting",
                    "text follows its closing quote (write a quote inside it as \\\")"));
            return {DefaultPasswordSetting::State::Exact, value, {}};
        }
        if (c == '\\') {
            // A backslash at the very end has no next byte; the zero fails the test below, so it
            // is reported as a bad backslash and not as an open quote.
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (next != '"' && next != '\\')
                return unreadable(QCoreApplication::translate(
                    "zelk::PasswordSetting",
                    "a backslash inside its quotes is not followed by \" or \\ (write a "
                    "backslash as \\\\)"));
            value += next;
            ++i;
            continue;
        }
        value += c;
    }
    return unreadable(
        QCoreApplication::translate("zelk::PasswordSetting", "its opening quote is not closed"));
}

std::string engineSource() {
    const DefaultPasswordSetting setting = readDefaultPasswordSetting();
    if (setting.state == DefaultPasswordSetting::State::Exact) return setting.value;
    return kDefaultDevicePassword;
}

}  // namespace

QString settingsFilePath() {
    // The path depends on the organisation and application names, so both must be set before the
    // first reading.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .fileName();
}

DefaultPasswordSetting readDefaultPasswordSetting() {
    return readDefaultPasswordSetting(settingsFilePath());
}

DefaultPasswordSetting readDefaultPasswordSetting(const QString& filePath) {
    // The answer both when the file cannot be opened and when no line sets the key.
    DefaultPasswordSetting absent{
        DefaultPasswordSetting::State::Absent, kDefaultDevicePassword, {}};
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return absent;
    const QByteArray content = file.readAll();

    // Left unset when there is no key, which keeps that case apart from a key with an empty value.
    std::optional<QByteArray> written;  // the last one counts, as with Qt's reader
    QByteArray section;
    for (QByteArray line : content.split('\n')) {
        // In a file with CRLF line ends the carriage return would otherwise reach decodeValue and
        // be refused as a control character.
        if (line.endsWith('\r')) line.chop(1);
        const QByteArray trimmed = trimmedSpaces(line);
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')) continue;
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            section = trimmed.mid(1, trimmed.size() - 2);
            continue;
        }
        // Splits at the first '=', so a password may hold more of them: DefaultPassword=a=b gives
        // a=b.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        if (isTheKey(section, trimmedSpaces(line.left(equals)))) written = line.mid(equals + 1);
    }
    if (!written) return absent;
    return decodeValue(*written);
}

void installPasswordSetting() {
    setDefaultPasswordSource(&engineSource);
}

}  // namespace zelk
