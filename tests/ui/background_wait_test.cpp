// A wait is woken by its work's end rather than found by polling: the UI thread sleeps
// between the progress dialog's once-a-second refreshes.
#include "ui/background_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "actions_fixture.h"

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

// The seconds left count down in the label without the dialog being measured and sized
// anew each second (a dialog made narrower by the user keeps its width); a text that needs
// more room still makes the dialog as large as it needs.
TEST(BackgroundWaitTest, TheCountdownLeavesTheDialogsSizeAndALongerTextGrowsIt) {
    const QString longer = QStringLiteral(
        "the test's work, now at a second step whose description is a good deal longer than "
        "that of the first one");
    enum Stage { Counting, Growing, Ending };
    auto stage = std::make_shared<std::atomic<int>>(Counting);
    QString before, counted, grown;
    int narrowed = 0, widthAfterCount = 0, widthGrown = 0, hintGrown = 0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QProgressDialog* progress = visibleProgress();
        if (!progress) return;
        if (before.isEmpty()) {
            before = progress->labelText();
            narrowed = progress->width() - 20;  // the countdown's line still fits
            progress->resize(narrowed, progress->height());
        } else if (stage->load() == Counting && progress->labelText() != before) {
            counted = progress->labelText();
            widthAfterCount = progress->width();
            stage->store(Growing);
        } else if (stage->load() == Growing && progress->labelText().startsWith(longer)) {
            grown = progress->labelText();
            widthGrown = progress->width();
            hintGrown = progress->sizeHint().width();
            stage->store(Ending);
        }
    });
    watch.start();
    const WaitEnd end = BackgroundWait::run(
        nullptr,
        [&](const WaitTicket::Status& status) {
            return status.step == 1 ? QStringLiteral("the test's work at its first step") : longer;
        },
        [stage](WaitTicket& ticket) {
            ticket.setStep(1, Clock::now() + 20s);
            const auto giveUp = Clock::now() + 15s;
            while (stage->load() == Counting && Clock::now() < giveUp)
                std::this_thread::sleep_for(10ms);
            ticket.setStep(2, Clock::now() + 20s);
            while (stage->load() == Growing && Clock::now() < giveUp)
                std::this_thread::sleep_for(10ms);
        });
    watch.stop();

    EXPECT_EQ(end.kind, WaitEnd::Kind::Finished);
    ASSERT_FALSE(counted.isEmpty()) << "the seconds left were not counted down";
    EXPECT_TRUE(before.contains(" s left.")) << before.toStdString();
    EXPECT_EQ(widthAfterCount, narrowed);
    ASSERT_FALSE(grown.isEmpty()) << "the second step's text was not shown";
    EXPECT_GE(widthGrown, hintGrown);
    EXPECT_GT(widthGrown, narrowed);
}

}  // namespace
}  // namespace zelk::test
