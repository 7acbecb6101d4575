// A wait is woken by its work's end rather than found by polling: the UI thread sleeps
// between the progress dialog's once-a-second refreshes.
#include "ui/background_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace zelk::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class TimerEvents : public QObject {
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) ++count;
        return QObject::eventFilter(watched, event);
    }
};

TEST(BackgroundWaitTest, TheWorksEndWakesTheWaitAndNothingPollsMeanwhile) {
    TimerEvents timers;
    qApp->installEventFilter(&timers);
    auto ended = std::make_shared<std::atomic<Clock::rep>>(0);
    bool dialogShown = false;
    const WaitEnd end = BackgroundWait::run(
        nullptr,
        [&](const WaitTicket::Status&) {
            dialogShown = true;
            return QStringLiteral("the test's work");
        },
        [ended](WaitTicket& ticket) {
            ticket.setStep(1, Clock::now() + 10s);
            std::this_thread::sleep_for(2100ms);
            ended->store(Clock::now().time_since_epoch().count());
        });
    const auto returned = Clock::now();
    qApp->removeEventFilter(&timers);

    EXPECT_EQ(end.kind, WaitEnd::Kind::Finished);
    EXPECT_TRUE(end.finished);
    EXPECT_TRUE(dialogShown);
    // Woken by the end itself, not by the next look at it.
    const auto sinceEnd = returned - Clock::time_point(Clock::duration(ended->load()));
    EXPECT_LT(sinceEnd, 100ms);
    // The dialog's show and two refreshes, and what Qt's own widgets add; a poll every 10 ms
    // gave over 200 here.
    EXPECT_LT(timers.count, 20);
}

}  // namespace
}  // namespace zelk::test
