// The waits run off the UI thread: while an unanswered assignment, a probe of a device that
// serves no page, or a discovery pass holding the lock keeps the action waiting, the UI
// thread goes on handling events; after half a second a progress dialog says what is
// awaited, and its Cancel ends the wait, reporting only what happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "actions_fixture.h"
#include "net/engine_timings.h"
#include "registry/device_list.h"
#include "ui/address_edit.h"

namespace zelk::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Watches the UI thread through a zero timer while an action runs, and presses the progress
// dialog's Cancel once it has been shown for a while.
class WaitWatch {
  public:
    enum class Press { CancelButton, Escape };
    explicit WaitWatch(std::chrono::milliseconds cancelAfterShown,
                       Press press = Press::CancelButton)
        : m_cancelAfter(cancelAfterShown), m_press(press) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_started = m_last = Clock::now();
        m_timer.start();
    }

    int ticks = 0;
    Clock::duration longestGap{};
    std::optional<Clock::time_point> shownAt, cancelledAt;
    std::string label;

  private:
    void tick() {
        const auto now = Clock::now();
        ++ticks;
        longestGap = std::max(longestGap, now - m_last);
        m_last = now;
        if (cancelledAt) return;
        QProgressDialog* progress = visibleProgress();
        if (!progress) return;
        if (!shownAt) shownAt = now;
        if (now - *shownAt < m_cancelAfter) return;
        label = progress->labelText().toStdString();
        if (m_press == Press::Escape) {
            cancelledAt = now;
            QTest::keyClick(progress, Qt::Key_Escape);
            return;
        }
        for (QPushButton* button : progress->findChildren<QPushButton*>())
            if (button->text() == "Cancel") {
                cancelledAt = now;
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
    }

    std::chrono::milliseconds m_cancelAfter;
    Press m_press;
    QTimer m_timer;
    Clock::time_point m_started, m_last;
};

class Waits : public ActionsOverSockets {
  protected:
    void useTimings(std::chrono::milliseconds replyWait, std::chrono::milliseconds probeDeadline,
                    std::chrono::milliseconds quiet = 200ms) {
        EngineTimings timings = engineTimings();
        timings.replyWait = replyWait;
        timings.probeDeadline = probeDeadline;
        timings.quietPeriod = quiet;
        setEngineTimings(timings);
    }
    // The checks every wait shares: the UI thread kept handling events, the dialog came
    // after half a second, and Cancel ended the wait well before its deadline.
    void expectHandledAndCancelled(const WaitWatch& watch, Clock::time_point began,
                                   Clock::time_point ended) {
        ASSERT_TRUE(watch.shownAt) << "no progress dialog";
        ASSERT_TRUE(watch.cancelledAt) << "Cancel was not pressed";
        EXPECT_GE(*watch.shownAt - began, 500ms);
        EXPECT_GT(watch.ticks, 100);
        // A frozen window would stall for the whole wait; this bound only tells it apart.
        EXPECT_LT(watch.longestGap, 2s);
        EXPECT_LT(ended - *watch.cancelledAt, 2s);
        EXPECT_EQ(visibleProgress(), nullptr);
    }
};

TEST_F(Waits, AnUnansweredAssignmentKeepsTheWindowAliveAndCancelSaysTheSettingsWentUnconfirmed) {
    useTimings(10s, 1500ms);
    json device = simDevice(1, "127.1.0.1");
    device["set_address"] = "silent";
    ASSERT_TRUE(start({device}));
    WaitWatch watch(1s);
    Clock::time_point okAt;
    answerSetAddress([&](SetAddressDialog& dialog) {
        typeInto(dialog.ipAddressEdit(), {type("127.1.0.9")});
        okAt = Clock::now();
        watch.start();
    });
    m_actions->setIpAddress(found(1));
    const auto ended = Clock::now();
    expectHandledAndCancelled(watch, okAt, ended);
    EXPECT_LT(ended - okAt, 8s) << "the wait ran to its deadline";
    EXPECT_THAT(watch.label,
                HasSubstr("Waiting for device " + macText(1) + " to confirm its new settings."));
    EXPECT_THAT(watch.label, HasSubstr("The request went to 224.0.5.128, UDP port 2362."));
    EXPECT_THAT(watch.label, HasSubstr(" s left."));
    EXPECT_EQ(logged("SetAddressRequest").size(), 1u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "The new settings were sent to device " + macText(1) +
                                   ", but the wait for its answer was cancelled: whether the "
                                   "device took them is not known.");
    EXPECT_EQ(m_searchRestarts, 0);
}

TEST_F(Waits, AProbeOfADeviceThatServesNoPageKeepsTheWindowAliveAndCancelOpensNoBrowser) {
    useTimings(1s, 120s);  // the program's own deadline
    json device = simDevice(1, "127.1.0.1");
    device["web"] = "never-answer";
    ASSERT_TRUE(start({device}));
    WaitWatch watch(1s, WaitWatch::Press::Escape);
    const auto began = Clock::now();
    watch.start();
    m_actions->configure(found(1));
    const auto ended = Clock::now();
    expectHandledAndCancelled(watch, began, ended);
    EXPECT_THAT(watch.label, HasSubstr("Waiting for device " + macText(1) +
                                       " to answer at 127.1.0.1, TCP port 80."));
    // 118 to 120 s left: the text is refreshed once a second.
    EXPECT_THAT(watch.label, ContainsRegex("At most (11[89]|120) s left"));
    EXPECT_TRUE(m_boxes.empty());
    QTest::qWait(200);
    EXPECT_TRUE(openedUrls().empty());
}

// An action chosen while a discovery pass holds the lock waits for the pass, shown as such;
// cancelled there, nothing at all has been sent.
TEST_F(Waits, AnAssignmentWaitsForAPassUnderWayAndCancelledThereSendsNothing) {
    useTimings(1s, 1500ms, 1000ms);
    json slow = simDevice(2, "127.1.0.2", "slow");
    slow["reply_delay_ms"] = 900;
    ASSERT_TRUE(start({simDevice(1, "127.1.0.1"), slow}));
    const DeviceRecord device = found(1);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled during the pass" : "left to run");
        markLog();
        clearDeviceList();  // as Refresh does: a new pass holds the lock for about 2 s
        ASSERT_TRUE(m_sim.waitForLine("DiscoveryRequest", 10s, m_from));
        WaitWatch watch(cancel ? 300ms : 60s);
        const auto began = Clock::now();
        answerSetAddress([&](SetAddressDialog& dialog) {
            typeInto(dialog.ipAddressEdit(), {type("127.1.0.9")});
            watch.start();
        });
        m_actions->setIpAddress(device);
        ASSERT_TRUE(watch.shownAt);
        if (cancel) {
            expectHandledAndCancelled(watch, began, Clock::now());
            EXPECT_THAT(watch.label, HasSubstr("Waiting for the device search under way to end "
                                               "before the new settings go to device " +
                                               macText(1)));
            EXPECT_TRUE(m_boxes.empty());
            QTest::qWait(2500);  // the pass is over: still nothing may follow
            EXPECT_TRUE(logged("SetAddressRequest").empty());
        } else {
            EXPECT_GT(watch.ticks, 100);
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, "Device " + macText(1) + " now answers at 127.1.0.9.");
            EXPECT_EQ(logged("SetAddressRequest").size(), 1u);
            EXPECT_THAT(deviceState(1), HasSubstr("ip=127.1.0.9"));
        }
    }
}

// Closing the program during a wait tells the event loops to end, as the main window's close
// does: the action returns at once and shows nothing more, so the program can end. Each case
// runs in a child process, since loops told to end do not run again in that process.
TEST_F(Waits, TheProgramsEndDuringAWaitEndsTheActionAtOnce) {
    struct Case {
        const char* what;
        const char* change;  // on the device
        bool configure;      // else Set IP Address
    };
    const Case cases[] = {
        {"unanswered assignment", "set_address", false},
        {"probe of a device that serves no page", "web", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto endDuringTheWait = [&] {
            useTimings(10s, 120s);
            json device = simDevice(1, "127.1.0.1");
            device[c.change] = c.configure ? "never-answer" : "silent";
            if (!start({device})) std::_Exit(3);
            if (!c.configure) answerSetAddress();
            std::optional<Clock::time_point> endedAt;
            QTimer::singleShot(1500, [&] {
                endedAt = Clock::now();
                QCoreApplication::exit(0);
            });
            if (c.configure)
                m_actions->configure(found(1));
            else
                m_actions->setIpAddress(found(1));
            const bool inTime = endedAt && Clock::now() - *endedAt < 1s;
            if (inTime && m_boxes.empty()) std::fputs("the action ended in time\n", stderr);
            std::fflush(stderr);
            std::_Exit(inTime && m_boxes.empty() ? 0 : 1);
        };
        EXPECT_EXIT(endDuringTheWait(), ::testing::ExitedWithCode(0), "the action ended in time");
    }
}

}  // namespace
}  // namespace zelk::test
