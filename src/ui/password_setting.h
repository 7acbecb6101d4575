// The default device password as the user wrote it in the settings file (key
// Device/DefaultPassword), installed as the engine's password source.
//
// Qt's settings reader would split the value at commas, cut it at a semicolon, drop its
// surrounding spaces even when quoted and replace bytes that are not UTF-8, so this one key
// is read from the file's own text instead:
//   DefaultPassword=pa;ss,word     everything after '=' to the line's end, both ends trimmed
//   DefaultPassword="  pad  "      between double quotes, spaces kept; \" is a quote and \\ a
//                                  backslash
// A value that cannot be read exactly (bytes that are not UTF-8, a control character, a
// quote that is not closed, any other backslash sequence inside quotes) is never sent.
//
// Threads: any; the file is read afresh at each call. QtCore only, so that the command-line
// program can share it.
#pragma once

#include <QString>
#include <string>

namespace zelk {

struct DefaultPasswordSetting {
    enum class State {
        Absent,      // no key: the built-in password
        Exact,       // value holds the bytes to send
        Unreadable,  // problem says why; nothing may be sent in its name
    };
    State state = State::Absent;
    std::string value;  // the bytes to send (the built-in password when Absent)
    QString problem;    // for Unreadable: a clause that completes "because ..."
};

// The user's settings file: the one QSettings uses for this application.
QString settingsFilePath();
DefaultPasswordSetting readDefaultPasswordSetting();
DefaultPasswordSetting readDefaultPasswordSetting(const QString& filePath);

// Called once by the application before the first address assignment. The engine's source
// gives the exact value; for an unreadable one it gives the built-in password, so callers
// that send on the user's behalf read the setting themselves first and stop there.
void installPasswordSetting();

}  // namespace zelk
