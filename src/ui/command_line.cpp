/*
 * Registers help, version, --dark and, hidden from the help text, Qt's own options with one
 * parser, then parses the arguments strictly. Asking for help or giving a wrong argument ends the
 * process inside processCommandLine, so a caller gets a ProgramOptions back only when the program
 * is to go on. Only --dark reaches that result; Qt's options are registered so that they pass the
 * check, and their values are not read here.
 */
#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace zelk {
namespace {

// The options QApplication takes for itself (QGuiApplication's, QApplication's and the X11
// platform's), so that the check before it runs lets them through.
constexpr const char* kQtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                               "platformtheme",   "plugin",
                                               "qwindowgeometry", "qwindowicon",
                                               "qwindowtitle",    "session",
                                               "display",         "name",
                                               "title",           "style",
                                               "stylesheet",      "geometry",
                                               "dialogs",         "qmljsdebugger",
                                               "fontengine"};
// These take no value. Listed in the table above instead, -sync would swallow the next word: in
// "-sync --dark" the parser would take --dark as its value.
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "visual", "nograb", "dograb", "sync"};

void addQtOptions(QCommandLineParser& parser) {
    for (const char* name : kQtOptionsWithValue) {
        // The non-empty value name is what makes the parser expect a value after the option.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

}  // namespace

ProgramOptions processCommandLine(const QCoreApplication& application) {
    QCommandLineParser parser;
    // Qt's own options are words after one dash (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine",
        "Finds Zelk devices on the local network, sets their IP addresses and opens their "
        "web pages."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dark(
        QStringLiteral("dark"),
        QCoreApplication::translate("CommandLine",
                                    "Show the windows in dark colours (the Fusion style with a "
                                    "dark palette), for a desktop whose dark theme Qt does not "
                                    "follow."));
    parser.addOption(dark);
    // Must come before process(), which ends the program on an option that was not registered.
    addQtOptions(parser);
    parser.process(application);  // answers --help and --version, ends on unknown options
    // process() accepts words that are not options, so they are turned down here: "foo bar"
    // reports foo alone and exits with 1.
    if (!parser.positionalArguments().isEmpty()) {
        const QString message =
            QCoreApplication::translate("CommandLine", "Unexpected argument: %1")
                .arg(parser.positionalArguments().first());
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::exit(1);
    }
    ProgramOptions options;
    options.dark = parser.isSet(dark);
    return options;
}

}  // namespace zelk
