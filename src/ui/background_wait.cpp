#include "ui/background_wait.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "ui/product_info.h"

namespace zelk {
namespace {

using Clock = WaitTicket::Clock;
using std::chrono::milliseconds;

// How often the dialog's text and bar are refreshed: the text counts whole seconds.
constexpr milliseconds kRefreshInterval{1000};

std::atomic<int> g_runningThreads{0};

// The busy cursor from the start of a wait until its progress dialog shows or it ends.
class BusyCursor {
  public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { end(); }
    void end() {
        if (m_on) QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

  private:
    bool m_on = true;
};

}  // namespace

bool WaitTicket::commit() {
    std::lock_guard lock(m_lock);
    if (m_cancel.cancelled()) return false;
    m_status.committed = true;
    return true;
}

void WaitTicket::setStep(int step, std::optional<Clock::time_point> ends) {
    std::lock_guard lock(m_lock);
    m_status.step = step;
    m_status.ends = ends;
}

bool WaitTicket::pause(milliseconds duration) const {
    const auto end = Clock::now() + duration;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        if (cancelled()) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kCancelCheckInterval));
    }
    return !cancelled();
}

WaitTicket::Status WaitTicket::status() const {
    std::lock_guard lock(m_lock);
    return m_status;
}

void WaitTicket::markDone() {
    std::lock_guard lock(m_lock);
    m_done.store(true, std::memory_order_release);
    // Under the lock: run() clears the waker under it before the waker goes.
    if (m_waker) QMetaObject::invokeMethod(m_waker, "workEnded", Qt::QueuedConnection);
}

void WaitTicket::setWaker(QObject* waker) {
    std::lock_guard lock(m_lock);
    m_waker = waker;
}

bool WaitTicket::cancel() {
    std::lock_guard lock(m_lock);
    m_cancel.cancel();
    return m_status.committed;
}

int BackgroundWait::runningThreads() {
    return g_runningThreads.load();
}

WaitEnd BackgroundWait::run(QWidget* owner,
                            std::function<QString(const WaitTicket::Status&)> describe,
                            std::function<void(WaitTicket&)> work) {
    auto ticket = std::make_shared<WaitTicket>();
    QEventLoop loop;
    WaitWaker waker([&loop] { loop.quit(); });
    ticket->setWaker(&waker);
    g_runningThreads.fetch_add(1);
    std::thread([ticket, work = std::move(work)] {
        work(*ticket);
        ticket->markDone();
        g_runningThreads.fetch_sub(1);
    }).detach();

    BusyCursor cursor;
    QPointer<QProgressDialog> progress;
    const auto started = Clock::now();
    bool cancelled = false;  // set by Cancel

    auto text = [&](const WaitTicket::Status& status) {
        QString shown = describe(status);
        if (status.ends) {
            const auto left = std::chrono::ceil<std::chrono::seconds>(
                std::max<Clock::duration>(*status.ends - Clock::now(), {}));
            shown += u'\n' + tr("At most %1 s left.").arg(left.count());
        }
        return shown;
    };
    auto refresh = [&] {
        if (!progress) return;
        const WaitTicket::Status status = ticket->status();
        progress->setLabelText(text(status));
        if (status.ends && *status.ends > started) {
            const double whole = std::chrono::duration<double>(*status.ends - started).count();
            const double gone = std::chrono::duration<double>(Clock::now() - started).count();
            progress->setRange(0, 1000);
            progress->setValue(std::min(1000, static_cast<int>(1000 * gone / whole)));
        } else {
            progress->setRange(0, 0);  // no deadline: a busy bar
        }
    };
    QTimer grace;  // from Cancel: the time the work has to notice it
    grace.setSingleShot(true);
    QObject::connect(&grace, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(kRefreshInterval);
    QObject::connect(&tick, &QTimer::timeout, &loop, refresh);
    auto cancel = [&] {
        if (cancelled) return;
        ticket->cancel();
        cancelled = true;
        grace.start(kCancelGrace);
        tick.stop();  // the text says "Cancelling..." from now on
        if (progress) progress->setLabelText(tr("Cancelling..."));
    };

    QTimer show;
    show.setSingleShot(true);
    show.setTimerType(Qt::PreciseTimer);  // a coarse one may fire early
    QObject::connect(&show, &QTimer::timeout, &loop, [&] {
        cursor.end();
        progress = new QProgressDialog(owner);
        progress->setWindowTitle(QString::fromUtf8(kProductTitle));
        progress->setAccessibleName(tr("Waiting"));
        if (auto* bar = progress->findChild<QProgressBar*>()) bar->setAccessibleName(tr("Waiting"));
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setMinimumDuration(0);
        progress->setCancelButtonText(tr("Cancel"));
        // The owner's window stays usable: the wait blocks nothing but this action.
        progress->setWindowModality(Qt::NonModal);
        // The Cancel button, Esc and the close box all emit canceled.
        QObject::connect(progress, &QProgressDialog::canceled, &loop, cancel);
        refresh();
        progress->show();
        tick.start();
    });

    show.start(kProgressDelay);
    if (!ticket->done()) loop.exec();
    ticket->setWaker(nullptr);
    grace.stop();
    show.stop();
    tick.stop();
    delete progress.data();

    WaitEnd end;
    end.finished = ticket->done();
    // Once cancelled the work can no longer commit, so this is also the state at the cancel.
    end.committed = ticket->status().committed;
    if (cancelled)
        end.kind = WaitEnd::Kind::Cancelled;
    else if (!end.finished)
        end.kind = WaitEnd::Kind::Abandoned;  // the event loops were told to end
    else
        end.kind = WaitEnd::Kind::Finished;
    return end;
}

}  // namespace zelk
