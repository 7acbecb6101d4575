// CWnd: a window or a control of a dialog, as the window code sees it. The Qt widget behind
// it belongs to the framework: a dialog's widgets are made from its template and destroyed
// with the dialog; a control object (CButton, CListCtrl, ...) is bound to one of them by
// DDX_Control and is only a handle. Calls on a CWnd without a widget do nothing and return
// failure (false, -1, 0 or an empty text).
//
// Threads: everything here runs on the UI thread, except PostMessage, which may be called
// from any thread: the message is queued to the window and dispatched through its message
// map later, in order, on the UI thread, also while a modal dialog or a message box runs.
// A message posted to a window that is destroyed before it is delivered has no effect.
#pragma once

#include "platform/cstring.h"
#include "platform/message_map.h"
#include "platform/win_types.h"

class QWidget;
class QObject;

namespace zelk {

class CDialog;

class CWnd {
  public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The Qt widget, null while the window does not exist (tests drive it with Qt Test).
    QWidget* GetSafeWidget() const { return m_widget; }
    bool IsWindow() const { return m_widget != nullptr; }

    int GetDlgCtrlID() const { return m_id; }
    // The dialog a control belongs to; for a dialog, the window it was created for.
    CWnd* GetParent() const { return m_parent; }
    // The control with this id in this dialog: the bound control object when DDX_Control
    // bound one, else a plain CWnd kept by the dialog. Null when there is no such control.
    CWnd* GetDlgItem(int id) const;

    void SetWindowText(const char* text);
    CString GetWindowText() const;
    void GetWindowText(CString& text) const { text = GetWindowText(); }
    // Returns true when the window was disabled before.
    bool EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    // Returns true when the window was visible before.
    bool ShowWindow(int showCommand);
    bool IsWindowVisible() const;
    bool IsIconic() const;
    // Returns the window that had the focus, or null.
    CWnd* SetFocus();
    void SetIcon(HICON icon, bool bigIcon);
    // Centres on the owner (alternateOwner when given), or on the screen without one.
    void CenterWindow(CWnd* alternateOwner = nullptr);
    // false: stop painting (a list view also stops reporting rows to its view); true: paint
    // what changed, once.
    virtual void SetRedraw(bool redraw = true);
    void Invalidate();

    // Destroys the window: WM_DESTROY goes through the message map first. Destroying the
    // application's main window ends its message loop with code 0.
    virtual bool DestroyWindow();

    // Queue a message (any thread). False when the window does not exist; only dialogs
    // take posted messages, controls do not.
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Dispatch a message now, through the message map (UI thread).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Default handlers, for ON_WM_DESTROY and ON_WM_PAINT entries to fall back on.
    void OnDestroy() {}
    void OnPaint() {}

    virtual const MessageMap* GetMessageMap() const;

  protected:
    static const MessageMap* GetThisMessageMap();

    // Dispatch through the message map; unhandled messages go to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // After the window is gone (the object may delete itself here).
    virtual void PostNcDestroy() {}

    // Binding by DDX_Control: a control class checks that the widget is of its kind.
    virtual bool AttachControl(QWidget* widget);

  private:
    friend class CDialog;
    friend class DialogWidget;
    friend void DDX_Control(class CDataExchange*, int, CWnd&);
    friend bool PostMessage(CWnd*, UINT, WPARAM, LPARAM);
    friend LRESULT dispatchMessage(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam);

    void attach(QWidget* widget, int id, CWnd* parent);
    void detach();

    QWidget* m_widget = nullptr;
    QObject* m_postTarget = nullptr;  // guarded by the post lock: read by other threads
    CWnd* m_parent = nullptr;
    int m_id = kNoId;
};

// PostMessageA: the free form, for callers that hold a window pointer.
bool PostMessage(CWnd* window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Runs a message through the window's map and its default processing (UI thread).
LRESULT dispatchMessage(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace zelk
