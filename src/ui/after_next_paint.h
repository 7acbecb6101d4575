// Work that should wait until new rows are on screen: armed when the rows change, it emits
// painted() once the widget's next paint has been drawn and flushed, or after the fallback
// time when no paint comes (a hidden or minimized window), so the work is never lost.
//
// Threads: UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QWidget;

namespace zelk {

class AfterNextPaint : public QObject {
    Q_OBJECT

  public:
    AfterNextPaint(QWidget* widget, std::chrono::milliseconds fallback, QObject* parent = nullptr);
    // The next paint emits painted(); arming again before it comes changes nothing.
    void arm();
    bool armed() const { return m_armed; }
    // Emits painted() now when armed (the window closes, a test waits).
    void fire();

  signals:
    void painted();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> m_widget;
    QTimer m_fallback;
    bool m_armed = false;
};

}  // namespace zelk
