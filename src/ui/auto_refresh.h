// Auto refresh: while its check box beside Refresh is on (it starts off), a search every
// Discovery/AutoRefreshSeconds seconds (5 to 3600; 30 when the setting is missing or out of
// range), without clearing the rows. Paused while an action on a device runs; the window
// skips a tick while a search is under way.
//
// Threads: UI thread only.
#pragma once

#include <QObject>
#include <chrono>

class QCheckBox;
class QTimer;
class QWidget;

namespace zelk {

class AutoRefresh : public QObject {
    Q_OBJECT

  public:
    explicit AutoRefresh(QWidget* parent);

    QCheckBox* checkBox() const { return m_checkBox; }
    std::chrono::milliseconds interval() const { return m_interval; }
    bool isRunning() const;
    // An action on a device runs: no search until it is over, then a full interval.
    void setPaused(bool paused);
    void setIntervalForTest(std::chrono::milliseconds interval);

    // The setting's value in seconds, as the program reads it.
    static int intervalSetting();

  signals:
    void refreshDue();

  private:
    void update();

    QCheckBox* m_checkBox;
    QTimer* m_timer;
    std::chrono::milliseconds m_interval;
    bool m_paused = false;
};

}  // namespace zelk
