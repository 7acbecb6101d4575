#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelk {

bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

void processCommandLine(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine",
        "Finds Zelk devices on the local network, sets their IP addresses and opens their "
        "web pages."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);  // answers --help and --version, ends on unknown options
    if (!parser.positionalArguments().isEmpty()) {
        const QString message =
            QCoreApplication::translate("CommandLine", "Unexpected argument: %1")
                .arg(parser.positionalArguments().first());
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::exit(1);
    }
}

}  // namespace zelk
