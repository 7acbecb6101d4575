// Waiting in a Qt test: events are handled meanwhile, so queued calls and timers run.
#pragma once

#include <QTest>
#include <chrono>
#include <functional>

namespace zelk::test {

// Processes events until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

}  // namespace zelk::test
