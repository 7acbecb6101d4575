#include "ui/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zelk {
namespace {

class FocusReturn : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || !widget->parentWidget()) return false;
        QPointer<QWidget> owner = widget->parentWidget()->window();
        // Once the hide is done: the toolkit may already activate another window itself.
        QTimer::singleShot(0, this, [owner] {
            if (owner && owner->isVisible() && !QApplication::activeWindow())
                owner->activateWindow();
        });
        return false;
    }
};

}  // namespace

void returnFocusWhenDialogsClose(QObject* application) {
    application->installEventFilter(new FocusReturn(application));
}

}  // namespace zelk
