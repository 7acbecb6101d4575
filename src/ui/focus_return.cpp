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
        if (!watched->isWidgetType()) return false;
        if (event->type() == QEvent::Show) takeKeyboardOnShow(static_cast<QWidget*>(watched));
        if (event->type() != QEvent::Hide) return false;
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

  private:
    // A dialog that opens over the window in use takes the keyboard, as a window manager
    // would give it: without one, a wait's Esc (its Cancel) went to the window beneath.
    void takeKeyboardOnShow(QWidget* widget) {
        if (!widget->isWindow() || !widget->parentWidget() || widget->windowType() != Qt::Dialog ||
            widget->testAttribute(Qt::WA_ShowWithoutActivating))
            return;
        QPointer<QWidget> dialog = widget;
        QPointer<QWidget> owner = widget->parentWidget()->window();
        QTimer::singleShot(0, this, [dialog, owner] {
            QWidget* active = QApplication::activeWindow();
            if (dialog && dialog->isVisible() && active != dialog && (!active || active == owner))
                dialog->activateWindow();
        });
    }
};

}  // namespace

void returnFocusWhenDialogsClose(QObject* application) {
    application->installEventFilter(new FocusReturn(application));
}

}  // namespace zelk
