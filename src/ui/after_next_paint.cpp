#include "ui/after_next_paint.h"

#include <QEvent>
#include <QWidget>

namespace zelk {

AfterNextPaint::AfterNextPaint(QWidget* widget, std::chrono::milliseconds fallback, QObject* parent)
    : QObject(parent), m_widget(widget) {
    m_fallback.setSingleShot(true);
    m_fallback.setInterval(fallback);
    connect(&m_fallback, &QTimer::timeout, this, &AfterNextPaint::fire);
    if (widget) widget->installEventFilter(this);
}

void AfterNextPaint::arm() {
    if (m_armed) return;
    m_armed = true;
    m_fallback.start();
}

void AfterNextPaint::fire() {
    if (!m_armed) return;
    m_armed = false;
    m_fallback.stop();
    emit painted();
}

bool AfterNextPaint::eventFilter(QObject* watched, QEvent* event) {
    // The paint is drawn and flushed only after this event is handled: the work comes
    // behind it, as a queued call.
    if (m_armed && watched == m_widget && event->type() == QEvent::Paint)
        QMetaObject::invokeMethod(this, &AfterNextPaint::fire, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

}  // namespace zelk
