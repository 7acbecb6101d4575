#include "ui/background_wait.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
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

// What the user sees of one wait, on the UI thread: the busy cursor, then after
// kProgressDelay the progress dialog, whose Cancel raises the ticket's flag and gives the
// work kCancelGrace to notice.
class WaitScreen {
  public:
    // cancelWork: raises the ticket's flag (the ticket lets only BackgroundWait do that).
    WaitScreen(QWidget* owner, const WaitTicket& ticket,
               std::function<QString(const WaitTicket::Status&)> describe,
               std::function<void()> cancelWork)
        : m_owner(owner),
          m_ticket(ticket),
          m_describe(std::move(describe)),
          m_cancelWork(std::move(cancelWork)),
          m_waker([this] { m_loop.quit(); }) {
        m_grace.setSingleShot(true);
        QObject::connect(&m_grace, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        m_tick.setInterval(kRefreshInterval);
        QObject::connect(&m_tick, &QTimer::timeout, &m_loop, [this] { refresh(); });
        m_show.setSingleShot(true);
        m_show.setTimerType(Qt::PreciseTimer);  // a coarse one may fire early
        QObject::connect(&m_show, &QTimer::timeout, &m_loop, [this] { showDialog(); });
    }
    ~WaitScreen() { delete m_progress.data(); }
    WaitScreen(const WaitScreen&) = delete;
    WaitScreen& operator=(const WaitScreen&) = delete;

    QObject& waker() { return m_waker; }
    bool cancelled() const { return m_cancelled; }

    // Until the work wakes the loop, the grace after Cancel ends, or the event loops end.
    void waitForWork() {
        m_show.start(kProgressDelay);
        if (!m_ticket.done()) m_loop.exec();
    }
    void stop() {
        m_grace.stop();
        m_show.stop();
        m_tick.stop();
        delete m_progress.data();
    }

  private:
    // The description and the countdown's wording are looked up once per step, not once a
    // second: only the count of seconds changes in between.
    QString text(const WaitTicket::Status& status) {
        if (m_describedStep != status.step) {
            m_description = m_describe(status);
            m_describedStep = status.step;
        }
        if (!status.ends) return m_description;
        if (m_secondsLeft.isEmpty()) m_secondsLeft = BackgroundWait::tr("At most %1 s left.");
        const auto left = std::chrono::ceil<std::chrono::seconds>(
            std::max<Clock::duration>(*status.ends - Clock::now(), {}));
        return m_description + u'\n' + m_secondsLeft.arg(left.count());
    }

    void refresh() {
        if (!m_progress) return;
        const WaitTicket::Status status = m_ticket.status();
        showText(text(status));
        if (status.ends && *status.ends > m_started) {
            const double whole = std::chrono::duration<double>(*status.ends - m_started).count();
            const double gone = std::chrono::duration<double>(Clock::now() - m_started).count();
            m_progress->setRange(0, 1000);
            m_progress->setValue(std::min(1000, static_cast<int>(1000 * gone / whole)));
        } else {
            m_progress->setRange(0, 0);  // no deadline: a busy bar
        }
    }

    // Once a second only the count of seconds left changes. setLabelText would then measure
    // the whole text again for the dialog's new size (about a third of a refresh's
    // processor time); the label takes such a text directly when the lines that changed
    // fit in its width. A count with no more digits than before, in a font whose digits are
    // all as wide, takes no more room and needs no measuring.
    void showText(const QString& shown) {
        const QString before = m_progress->labelText();
        if (shown == before) return;
        if (m_label && (fewerOrAsWideDigits(shown, before) || fitsInLabel(shown, before)))
            m_label->setText(shown);
        else
            m_progress->setLabelText(shown);
    }

    bool fewerOrAsWideDigits(const QString& shown, const QString& before) const {
        if (!m_evenDigits || shown.size() > before.size()) return false;
        qsizetype i = 0, j = 0;
        while (i < shown.size() || j < before.size()) {
            const bool digitNow = i < shown.size() && shown[i].isDigit();
            const bool digitBefore = j < before.size() && before[j].isDigit();
            if (digitNow && digitBefore) {
                ++i, ++j;
            } else if (digitBefore) {
                ++j;  // a digit fewer
            } else if (digitNow || i == shown.size() || j == before.size() ||
                       shown[i] != before[j]) {
                return false;
            } else {
                ++i, ++j;
            }
        }
        return true;
    }

    bool fitsInLabel(const QString& shown, const QString& before) const {
        const QStringList lines = shown.split(u'\n'), previous = before.split(u'\n');
        if (lines.size() != previous.size()) return false;
        const QFontMetrics metrics(m_label->font());
        const int width = m_label->contentsRect().width();
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i] != previous[i] && metrics.horizontalAdvance(lines[i]) > width)
                return false;
        return true;
    }

    static bool digitsEvenlyWide(const QFont& font) {
        const QFontMetrics metrics(font);
        const int zero = metrics.horizontalAdvance(u'0');
        for (char16_t digit = u'1'; digit <= u'9'; ++digit)
            if (metrics.horizontalAdvance(digit) != zero) return false;
        return true;
    }

    void cancel() {
        if (m_cancelled) return;
        m_cancelWork();
        m_cancelled = true;
        m_grace.start(kCancelGrace);
        m_tick.stop();  // the text says "Cancelling..." from now on
        if (m_progress) m_progress->setLabelText(BackgroundWait::tr("Cancelling..."));
    }

    void showDialog() {
        m_cursor.end();
        m_progress = new QProgressDialog(m_owner);
        m_progress->setWindowTitle(QString::fromUtf8(kProductTitle));
        m_progress->setAccessibleName(BackgroundWait::tr("Waiting"));
        if (auto* bar = m_progress->findChild<QProgressBar*>())
            bar->setAccessibleName(BackgroundWait::tr("Waiting"));
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        m_progress->setCancelButtonText(BackgroundWait::tr("Cancel"));
        m_label = m_progress->findChild<QLabel*>();  // the dialog's own
        m_evenDigits = m_label && digitsEvenlyWide(m_label->font());
        // The owner's window stays usable: the wait blocks nothing but this action.
        m_progress->setWindowModality(Qt::NonModal);
        // The Cancel button, Esc and the close box all emit canceled.
        QObject::connect(m_progress, &QProgressDialog::canceled, &m_loop, [this] { cancel(); });
        refresh();
        m_progress->show();
        m_tick.start();
    }

    QWidget* m_owner;
    const WaitTicket& m_ticket;
    std::function<QString(const WaitTicket::Status&)> m_describe;
    std::function<void()> m_cancelWork;
    QEventLoop m_loop;
    WaitWaker m_waker;
    BusyCursor m_cursor;
    QPointer<QProgressDialog> m_progress;
    QPointer<QLabel> m_label;
    std::optional<int> m_describedStep;
    QString m_description, m_secondsLeft;
    bool m_evenDigits = false;
    const Clock::time_point m_started = Clock::now();
    bool m_cancelled = false;  // set by Cancel
    QTimer m_grace;            // from Cancel: the time the work has to notice it
    QTimer m_tick;
    QTimer m_show;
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
    return m_cancel.sleepFor(duration);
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
    WaitScreen screen(owner, *ticket, std::move(describe), [&ticket] { ticket->cancel(); });
    ticket->setWaker(&screen.waker());
    g_runningThreads.fetch_add(1);
    std::thread([ticket, work = std::move(work)] {
        work(*ticket);
        ticket->markDone();
        g_runningThreads.fetch_sub(1);
    }).detach();
    screen.waitForWork();
    ticket->setWaker(nullptr);
    screen.stop();

    WaitEnd end;
    end.finished = ticket->done();
    // Once cancelled the work can no longer commit, so this is also the state at the cancel.
    end.committed = ticket->status().committed;
    if (screen.cancelled())
        end.kind = WaitEnd::Kind::Cancelled;
    else if (!end.finished)
        end.kind = WaitEnd::Kind::Abandoned;  // the event loops were told to end
    else
        end.kind = WaitEnd::Kind::Finished;
    return end;
}

}  // namespace zelk
