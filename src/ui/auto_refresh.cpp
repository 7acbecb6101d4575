/*
 * Turns a check box and a pause flag into one repeating timer whose ticks go out as refreshDue. A
 * change of either input ends in update(), which starts or stops the timer. The search itself is
 * left to whoever receives the signal.
 */
#include "ui/auto_refresh.h"

#include <QCheckBox>
#include <QTimer>

#include "settings/settings_file.h"

namespace zelk {
namespace {

constexpr int kFewestSeconds = 5;
constexpr int kMostSeconds = 3600;

}  // namespace

int AutoRefresh::intervalSetting() {
    return static_cast<int>(readIntegerSetting(kAutoRefreshSetting, kFewestSeconds, kMostSeconds));
}

AutoRefresh::AutoRefresh(QWidget* parent)
    : QObject(parent),
      m_checkBox(new QCheckBox(parent)),
      m_timer(new QTimer(this)),
      m_interval(std::chrono::seconds(intervalSetting())) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_interval).count();
    m_checkBox->setObjectName(QStringLiteral("autoRefreshBox"));
    m_checkBox->setText(tr("A&uto (%1 s)").arg(seconds));
    m_checkBox->setToolTip(tr("Search again every %1 seconds without clearing the list "
                              "(setting Discovery/AutoRefreshSeconds); paused while a device "
                              "is being changed")
                               .arg(seconds));
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &AutoRefresh::refreshDue);
    connect(m_checkBox, &QCheckBox::toggled, this, &AutoRefresh::update);
}

bool AutoRefresh::isRunning() const {
    return m_timer->isActive();
}

void AutoRefresh::setPaused(bool paused) {
    // Repeating the same state must not stop a running timer, which would put off the next search.
    if (paused == m_paused) return;
    m_paused = paused;
    m_timer->stop();
    update();
}

void AutoRefresh::setIntervalForTest(std::chrono::milliseconds interval) {
    m_interval = interval;
    m_timer->setInterval(interval);
}

// A timer that already runs is left alone, since start() would begin its interval again: 20 s into
// a 30 s interval, the next tick would move from 10 s away to 30.
void AutoRefresh::update() {
    const bool wanted = m_checkBox->isChecked() && !m_paused;
    if (!wanted) {
        m_timer->stop();
    } else if (!m_timer->isActive()) {
        m_timer->start();
    }
}

}  // namespace zelk
