/*
 * Builds a modal QMessageBox from Win32-style flags and turns the outcome into an ID code. The
 * AfxMessageBox forms add owner and caption and end in MessageBox, which runs showOnUiThread
 * directly or through runOnUiThread. When test hooks are active, they supply the answer instead of
 * a click.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "platform/qt_text.h"
#include "platform/qt_ui_bridge.h"
#include "platform/resources.h"
#include "platform/test_hooks.h"
#include "platform/wait_cursor.h"
#include "platform/win_app.h"
#include "platform/wnd.h"

namespace zelk {
namespace {

QMessageBox::Icon iconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int showOnUiThread(CWnd* owner, const char* text, const char* caption, UINT type) {
    // The box belongs to the owner's top-level window; an owner without a widget counts as none.
    QWidget* parent = owner && owner->GetSafeWidget() ? owner->GetSafeWidget()->window() : nullptr;
    QMessageBox box(parent);
    box.setWindowTitle(toQt(caption));
    // Device texts may hold markup or "%s": always shown as they are.
    box.setTextFormat(Qt::PlainText);
    box.setText(toQt(text));
    box.setIcon(iconOf(type));
    struct Button {
        QMessageBox::StandardButton button;
        int id;
    };
    // Order matters: the first button is the default, the last one is the Escape button and the
    // fallback answer.
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        default:
            buttons = {{QMessageBox::Ok, IDOK}};
            break;
    }
    for (const Button& b : buttons) box.addButton(b.button);
    box.setDefaultButton(buttons.front().button);
    box.setEscapeButton(buttons.back().button);

    // The arrow over a box that wants a click, whatever wait cursor is on.
    const bool waiting = waitCursorDepth() > 0;
    if (waiting) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    // Closing the box without a button gives the last one's id, such as IDNO for MB_YESNO.
    int answer = buttons.back().id;
    if (UiTestHooks* hooks = UiTestHooks::active()) {
        MessageBoxRecord record{owner, caption ? caption : "", text ? text : "", type, &box};
        QPointer<QMessageBox> guard(&box);
        // The timer fires once exec runs its event loop, so the hook sees the box already open.
        // The hook's answer is returned as it is, without looking at the buttons.
        QTimer::singleShot(0, &box, [&, guard, hooks, record] {
            if (!guard || UiTestHooks::active() != hooks) return;
            answer = hooks->onMessageBox(record);
            box.done(0);
        });
        box.exec();
    } else {
        box.exec();
        for (const Button& b : buttons)
            if (box.clickedButton() == box.button(b.button)) answer = b.id;
    }
    // Override cursors stack, so the arrow is popped only if it was pushed.
    if (waiting) QGuiApplication::restoreOverrideCursor();
    return answer;
}

}  // namespace

int MessageBox(CWnd* owner, const char* text, const char* caption, UINT type) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return IDCANCEL;
    if (QThread::currentThread() == app->thread())
        return showOnUiThread(owner, text, caption, type);
    int answer = IDCANCEL;
    // The lambda writes to a local variable, so it must have finished before this call returns.
    runOnUiThread([&] { answer = showOnUiThread(owner, text, caption, type); });
    return answer;
}

int AfxMessageBox(const char* text, UINT type) {
    CWinApp* app = AfxGetApp();
    // Before there is an application object, the box has no owner and an empty caption.
    return MessageBox(app ? app->m_pMainWnd : nullptr, text, app ? app->appName() : "", type);
}

int AfxMessageBox(int stringId, UINT type) {
    return AfxMessageBox(loadString(stringId), type);
}

}  // namespace zelk
