/*
 * Gives window objects their behaviour on top of Qt widgets. Messages are matched against a chain
 * of static tables, while the other window calls act on the bound widget and fail quietly when
 * there is none. attach() binds a widget and detach() lets go of it; a DialogWidget also becomes
 * the post target. A posted message travels to that target as a Qt event, whereas SendMessage and
 * dispatchMessage run the handler at once in the caller. The post target is shared between
 * threads, so it is read and written under postLock().
 */
#include "platform/wnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <mutex>

#include "platform/dialog.h"
#include "platform/dialog_widget.h"
#include "platform/message_box.h"
#include "platform/qt_text.h"
#include "platform/tsan_sync.h"
#include "platform/wait_cursor.h"
#include "platform/widget_text.h"

namespace zelk {
namespace {

// Guards every window's post target: PostMessage reads it on other threads.
std::mutex& postLock() {
    // Allocated and not deleted, so a window that goes away during static destruction still finds
    // a live mutex.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

bool matches(const MessageMapEntry& entry, UINT message, WPARAM wParam, LPARAM lParam) {
    // A registered entry is compared with the value behind its pointer at dispatch time, so that
    // value can be set after the table is built. Refusing message 0 keeps an entry whose value is
    // still 0 from matching.
    if (entry.registered) return message != 0 && *entry.registered == message;
    if (entry.message != message) return false;
    // WM_COMMAND carries just 16 bits of the id, so the entry's id is cut to match: -1 is compared
    // as 0xFFFF. WM_NOTIFY below compares the id at full width.
    if (message == WM_COMMAND)
        return entry.code == HIWORD(wParam) && (entry.id & 0xFFFF) == LOWORD(wParam);
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        return header && entry.code == header->code &&
               static_cast<UINT_PTR>(entry.id) == header->idFrom;
    }
    return true;
}

}  // namespace

CWnd::CWnd() = default;

// Leaves the widget alive and drops the pointers to it. The derived part is already destroyed
// here, so the dialog receives a plain CWnd. While a child widget is bound, m_parent must still
// point to a live object.
CWnd::~CWnd() {
    if (m_widget && m_parent && !m_widget->isWindow()) {
        // A bound control going before its dialog: the dialog must stop pointing at it.
        if (auto* dialog = dynamic_cast<CDialog*>(m_parent)) dialog->onControlGone(*this);
    }
    detach();
}

const MessageMap* CWnd::GetThisMessageMap() {
    // The entry with a null handler ends the table, and the null base ends the chain that
    // WindowProc walks.
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

// Starts at the most derived map and moves to the base maps, so the first match wins and a derived
// entry hides a base entry for the same message.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry) {
            if (matches(*entry, message, wParam, lParam))
                return entry->handler(*this, wParam, lParam);
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) {
    return 0;
}

// A friend of CWnd, because WindowProc is protected.
LRESULT dispatchMessage(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window.WindowProc(message, wParam, lParam);
}

bool CWnd::AttachControl(QWidget*) {
    return true;
}

void CWnd::attach(QWidget* widget, int id, CWnd* parent) {
    m_widget = widget;
    m_id = id;
    m_parent = parent;
    // For another kind of widget the cast fails and m_postTarget keeps its value, null on a fresh
    // object, so PostMessage to a control returns false.
    if (auto* dialogWidget = dynamic_cast<DialogWidget*>(widget)) {
        std::lock_guard guard(postLock());
        m_postTarget = dialogWidget;
    }
}

// Must run before the widget is deleted: once the lock is released, no other thread can pick up
// the old target. The id and the parent are kept.
void CWnd::detach() {
    {
        std::lock_guard guard(postLock());
        m_postTarget = nullptr;
    }
    m_widget = nullptr;
}

bool PostMessage(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) return false;
    // Held until the event is queued, so detach() cannot clear the target between the check and
    // postEvent. It does not keep the CWnd itself alive; the caller must.
    std::lock_guard guard(postLock());
    if (!window->m_postTarget) return false;
    auto* event = new PostedMessageEvent(message, wParam, lParam);
    // Has to come before postEvent, which gives the event to Qt: the UI thread may deliver and
    // delete it before postEvent returns.
    handOver(event);
    QCoreApplication::postEvent(window->m_postTarget, event);
    return true;
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::zelk::PostMessage(this, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

CWnd* CWnd::GetDlgItem(int id) const {
    if (auto* dialog = dynamic_cast<const CDialog*>(this)) return dialog->controlById(id);
    return nullptr;
}

void CWnd::SetWindowText(const char* text) {
    setWidgetText(m_widget, toQt(text));
}

CString CWnd::GetWindowText() const {
    return CString(fromQt(widgetText(m_widget)));
}

bool CWnd::EnableWindow(bool enable) {
    if (!m_widget) return false;
    // Qt also reports a widget as disabled when an ancestor is, so this can be true for a control
    // that was not disabled itself.
    bool wasDisabled = !m_widget->isEnabled();
    m_widget->setEnabled(enable);
    return wasDisabled;
}

bool CWnd::IsWindowEnabled() const {
    return m_widget && m_widget->isEnabled();
}

bool CWnd::ShowWindow(int showCommand) {
    if (!m_widget) return false;
    bool wasVisible = m_widget->isVisible();
    // SW_SHOWNORMAL and SW_SHOW have the same effect here; just SW_HIDE is told apart.
    m_widget->setVisible(showCommand != SW_HIDE);
    return wasVisible;
}

bool CWnd::IsWindowVisible() const {
    return m_widget && m_widget->isVisible();
}

bool CWnd::IsIconic() const {
    return m_widget && m_widget->window()->isMinimized();
}

CWnd* CWnd::SetFocus() {
    if (!m_widget) return nullptr;
    CWnd* before = nullptr;
    if (QWidget* focused = QApplication::focusWidget()) {
        if (auto* dialogWidget = dynamic_cast<DialogWidget*>(focused->window())) {
            if (CDialog* dialog = dialogWidget->owner()) {
                // The focus may sit on an inner widget of a control that has no id of its own, so
                // the walk goes up to the nearest ancestor with one. This has to happen before
                // setFocus below changes the focus widget.
                for (QWidget* w = focused; w && w != dialogWidget; w = w->parentWidget()) {
                    bool ok = false;
                    int id = w->property("zelkControlId").toInt(&ok);
                    if (ok && id != kNoId) {
                        before = dialog->GetDlgItem(id);
                        break;
                    }
                }
            }
        }
    }
    m_widget->setFocus(Qt::OtherFocusReason);
    return before;
}

void CWnd::SetIcon(HICON icon, bool) {
    if (m_widget) m_widget->window()->setWindowIcon(iconOf(icon));
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    if (!m_widget) return;
    QWidget* window = m_widget->window();
    QWidget* over = alternateOwner && alternateOwner->m_widget ? alternateOwner->m_widget->window()
                                                               : window->parentWidget();
    QRect area;
    if (over && over->isVisible()) {
        area = over->frameGeometry();
    } else {
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
    }
    // The frame is included because move() places the outer frame. A 400x300 window over an area
    // at 0,0 of 1000x800 has centre 499,399 and goes to 299,249.
    QSize size = window->frameGeometry().size();
    if (size.isEmpty()) size = window->size();
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void CWnd::SetRedraw(bool redraw) {
    if (m_widget) m_widget->setUpdatesEnabled(redraw);
}

void CWnd::Invalidate() {
    if (m_widget) m_widget->update();
}

bool CWnd::DestroyWindow() {
    if (!m_widget) return false;
    // Handlers run while the widget is still bound, so they can still read the window's contents.
    // deleteLater allows this call to come from one of the widget's own events. PostNcDestroy
    // comes last because the object may delete itself there; no member may be touched after it.
    WindowProc(WM_DESTROY, 0, 0);
    QWidget* widget = m_widget;
    detach();
    widget->deleteLater();
    PostNcDestroy();
    return true;
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
    return ::zelk::MessageBox(this, text, caption ? caption : "Error", type);
}

void CWnd::BeginWaitCursor() {
    ::zelk::BeginWaitCursor();
}
void CWnd::EndWaitCursor() {
    ::zelk::EndWaitCursor();
}
void CWnd::RestoreWaitCursor() {
    ::zelk::RestoreWaitCursor();
}

}  // namespace zelk
