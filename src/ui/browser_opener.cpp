/*
 * Starts the opener program on one web address and turns a failure into a single message for the
 * caller. Each call of open() has its own QProcess, which is deleted by the handler of whichever
 * signal ends it.
 */
#include "ui/browser_opener.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

namespace zelk {
namespace {

QString g_program = QStringLiteral("xdg-open");  // UI thread only

}  // namespace

QString BrowserOpener::program() {
    return g_program;
}

void BrowserOpener::setProgram(const QString& program) {
    g_program = program;
}

void BrowserOpener::open(const QString& url, QObject* context,
                         std::function<void(const QString& what)> onFailure) {
    // No parent: the opener outlives the window that asked for it, and is neither killed nor
    // waited for when the program ends.
    auto* process = new QProcess;
    process->setProgram(g_program);
    process->setArguments({url});
    // Reads see the end of input at once instead of waiting on a pipe nobody writes to.
    process->setStandardInputFile(QProcess::nullDevice());
    QPointer<QObject> alive(context);
    auto report = [alive, onFailure](const QString& what) {
        if (alive) onFailure(what);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         // A crash raises this signal too, but finished follows and reports it.
                         // After FailedToStart finished does not come, so the process is deleted
                         // here.
                         if (error != QProcess::FailedToStart) return;
                         report(tr("%1 could not be started.").arg(process->program()));
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, report](int code, QProcess::ExitStatus status) {
            // Tested first because the exit code means nothing after a crash.
            if (status == QProcess::CrashExit)
                report(tr("%1 ended abnormally.").arg(process->program()));
            else if (code != 0)
                report(tr("%1 ended with exit status %2.").arg(process->program()).arg(code));
            process->deleteLater();
        });
    process->start();
}

}  // namespace zelk
