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
        if (!widget->isWindow() || widget->testAttribute(Qt::WA_ShowWithoutActivating)) return;
        if (!widget->parentWidget()) {
            if (widget->windowType() == Qt::Window) takeKeyboardIfNoneHasIt(widget);
            return;
        }
        if (widget->windowType() != Qt::Dialog) return;
        QPointer<QWidget> dialog = widget;
        QPointer<QWidget> owner = widget->parentWidget()->window();
        QTimer::singleShot(0, this, [dialog, owner] {
            QWidget* active = QApplication::activeWindow();
            if (dialog && dialog->isVisible() && active != dialog && (!active || active == owner))
                dialog->activateWindow();
        });
    }

    // A main window that opens while no window of ours has the keyboard takes it: without a
    // window manager, keys reached the list under the pointer, but no shortcut worked.
    void takeKeyboardIfNoneHasIt(QWidget* widget) {
        QPointer<QWidget> window = widget;
        QTimer::singleShot(0, this, [window] {
            if (window && window->isVisible() && !QApplication::activeWindow())
                window->activateWindow();
        });
    }
};

}  // namespace

void returnFocusWhenDialogsClose(QObject* application) {
    application->installEventFilter(new FocusReturn(application));
}

}  // namespace zelk
