// A pause on the cancel flag ends at Cancel, whether it comes from another thread or from a
// signal handler (zelkctl's Ctrl+C), and otherwise lasts its whole time.
#include "net/cancel_flag.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <thread>

namespace zelk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

CancelFlag* g_flagOfSignal = nullptr;
extern "C" void cancelOnSignal(int) {
    g_flagOfSignal->cancel();
}

TEST(CancelFlag, APauseLastsItsTimeUnlessCancelWakesIt) {
    CancelFlag quiet;
    auto start = Clock::now();
    EXPECT_TRUE(quiet.sleepFor(150ms));
    EXPECT_GE(Clock::now() - start, 150ms);

    CancelFlag fromThread;
    start = Clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(50ms);
        fromThread.cancel();
    });
    EXPECT_FALSE(fromThread.sleepFor(30s));
    canceller.join();
    EXPECT_LT(Clock::now() - start, 5s);
    // Raised before: no sleep at all.
    start = Clock::now();
    EXPECT_FALSE(fromThread.sleepFor(30s));
    EXPECT_LT(Clock::now() - start, 1s);

    CancelFlag fromSignal;
    g_flagOfSignal = &fromSignal;
    struct sigaction action {
    }, saved{};
    action.sa_handler = cancelOnSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &saved), 0);
    itimerval timer{};
    timer.it_value.tv_usec = 50000;
    start = Clock::now();
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
    EXPECT_FALSE(fromSignal.sleepFor(30s));
    EXPECT_LT(Clock::now() - start, 5s);
    sigaction(SIGALRM, &saved, nullptr);
}

}  // namespace
}  // namespace zelk
