/*
 * Builds dialogs from templates and runs them on Qt. build makes the window and a widget for each
 * control, wires their signals to the window as commands and notifications, and attaches the
 * dialog to it; initialise then calls OnInitDialog, whose data exchange binds handles and fills
 * texts. Create leaves the window modeless, while DoModal runs a nested event loop until EndDialog
 * stops it. tearDown frees m_impl and may run inside a handler, so code that has called one tests
 * m_impl again before using it.
 */
#include "platform/dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dialog_units.h"
#include "platform/dialog_widget.h"
#include "platform/ip_address_widget.h"
#include "platform/list_view_widget.h"
#include "platform/qt_text.h"
#include "platform/test_hooks.h"
#include "platform/wait_cursor.h"
#include "platform/widget_text.h"
#include "platform/win_app.h"

namespace zelk {

// Lives from build to tearDown, so a null m_impl means that the dialog has no window.
struct CDialog::Impl {
    struct Control {
        // Points into the template itself, which must therefore outlive the dialog.
        const ControlTemplate* spec;
        QWidget* widget;
        // The handle bound by DDX_Control. It is not owned, and onControlGone clears it when the
        // handle goes first.
        CWnd* bound = nullptr;
        std::unique_ptr<CWnd> plain;  // what GetDlgItem hands out for an unbound control
    };
    DialogWidget* widget = nullptr;
    std::vector<Control> controls;
    DialogBaseUnits units;
    bool modal = false;
    bool destroying = false;
    // A local of DoModal, set only around its loop; null while OnInitDialog runs.
    QEventLoop* loop = nullptr;

    Control* find(int id) {
        // kNoId stands for no control in particular, so it must not match the first one that
        // carries it.
        if (id == kNoId) return nullptr;
        for (auto& c : controls)
            if (c.spec->id == id) return &c;
        return nullptr;
    }
};

namespace {

// A double-click on a row is reported whatever the press before it hit.
// A mnemonic clicks at once, as the dialogs' users know it, rather than after Qt's press
// animation.
class DialogButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut) {
            auto* shortcut = static_cast<QShortcutEvent*>(event);
            // Two buttons sharing a mnemonic make it ambiguous; that case is left to Qt. A
            // disabled button still consumes its own mnemonic but does not click.
            if (!shortcut->isAmbiguous() && shortcut->key() == this->shortcut()) {
                if (isEnabled()) click();
                return true;
            }
        }
        return QPushButton::event(event);
    }
};

class ListBoxWidget : public QListWidget {
  public:
    using QListWidget::QListWidget;
    void setDoubleClicked(std::function<void()> f) { m_doubleClicked = std::move(f); }

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QListWidget::mouseDoubleClickEvent(event);
        // itemAt is null over the empty space below the rows, so a double-click there reports
        // nothing.
        if (m_doubleClicked && itemAt(event->position().toPoint())) m_doubleClicked();
    }

  private:
    std::function<void()> m_doubleClicked;
};

const char kControlId[] = "zelkControlId";

Qt::WindowFlags windowFlagsOf(const DialogTemplate& t, bool modal) {
    // Only a modeless dialog with the AppWindow style becomes a window of its own kind; a modal
    // one is a dialog whatever its style.
    Qt::WindowFlags flags =
        (modal || !(t.style & dialogStyle::AppWindow)) ? Qt::Dialog : Qt::Window;
    // Turns off Qt's default title bar hints, so that the window gets just the parts its
    // template's style asks for.
    flags |= Qt::CustomizeWindowHint;
    if (t.style & dialogStyle::Caption) flags |= Qt::WindowTitleHint;
    if (t.style & dialogStyle::SysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & dialogStyle::MinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (t.style & dialogStyle::MaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// The two sizes stay 0 except for pictures; build takes positive ones over the size in the
// template.
QWidget* makeControl(const ControlTemplate& c, DialogWidget* dialog, int& pictureWidth,
                     int& pictureHeight) {
    const QString text = toQt(c.text);
    pictureWidth = pictureHeight = 0;
    switch (c.kind) {
        case ControlKind::StaticText: {
            auto* label = new QLabel(dialog);
            setStaticStyle(label, c.style & style::SsNoPrefix);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (c.style & style::ExClientEdge)
                label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            setWidgetText(label, text);
            return label;
        }
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(text, dialog);
            group->setFocusPolicy(Qt::NoFocus);
            return group;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = new DialogButton(text, dialog);
            button->setAutoDefault(true);
            button->setDefault(c.kind == ControlKind::DefaultPushButton);
            if (c.kind == ControlKind::DefaultPushButton) dialog->setDefaultButton(button);
            return button;
        }
        case ControlKind::ListView:
            return new ListViewWidget(c.id, c.style, dialog);
        case ControlKind::IpAddress:
            return new IpAddressWidget(dialog);
        case ControlKind::ListBox: {
            auto* list = new ListBoxWidget(dialog);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            // Rows stay in the order they were added, which the index returned by
            // CListBox::AddString relies on.
            list->setSortingEnabled(false);
            list->setVerticalScrollBarPolicy((c.style & style::VScroll) ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
            if (!(c.style & style::Border)) list->setFrameShape(QFrame::NoFrame);
            return list;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(text, dialog);
            edit->setFrame(c.style & style::Border);
            if (c.style & style::EsPassword) {
                edit->setEchoMode(QLineEdit::Password);
                // The echo mode only masks the field on screen; the hints ask the input method not
                // to store or predict what is typed.
                edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                          Qt::ImhNoPredictiveText);
            }
            return edit;
        }
        case ControlKind::Bitmap: {
            auto* label = new QLabel(dialog);
            QPixmap picture = loadBitmapResource(c.resourceId);
            label->setPixmap(picture);
            // Like the platform's bitmap static: the control takes the bitmap's size.
            pictureWidth = picture.width();
            pictureHeight = picture.height();
            return label;
        }
        case ControlKind::Icon: {
            auto* label = new QLabel(dialog);
            QPixmap picture = iconOf(loadIconResource(c.resourceId)).pixmap(32, 32);
            label->setPixmap(picture);
            // With no icon the size stays 0, and the control keeps the rectangle of its template.
            pictureWidth = picture.isNull() ? 0 : 32;
            pictureHeight = picture.isNull() ? 0 : 32;
            return label;
        }
    }
    // Reached for a kind without a case above; build needs a widget for every control.
    return new QWidget(dialog);
}

// A new kind counts as focusable unless it is listed here, so add display-only kinds to the list.
bool takesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::StaticText:
        case ControlKind::GroupBox:
        case ControlKind::Bitmap:
        case ControlKind::Icon:
            return false;
        default:
            return true;
    }
}

}  // namespace

CDialog::CDialog(int templateId, CWnd* parent) : m_pParentWnd(parent), m_templateId(templateId) {}

CDialog::~CDialog() {
    // The derived part is already gone, so the virtual calls tearDown makes, such as
    // PostNcDestroy, do not reach a derived class's overrides from here.
    tearDown();
}

bool CDialog::build(int templateId, CWnd* parent, bool modal) {
    // One window at a time for each object. The cast also refuses a plain QCoreApplication, under
    // which no widget can be made.
    if (m_impl || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const DialogTemplate* t = findDialogTemplate(templateId);
    if (!t) return false;
    m_templateId = templateId;
    m_pParentWnd = parent;

    QWidget* owner = parent ? parent->GetSafeWidget() : nullptr;
    // A modal dialog without a parent is owned by the main window, if there is one. The parent may
    // be a control, so its top-level window is taken below.
    if (!owner && modal && AfxGetApp() && AfxGetApp()->m_pMainWnd)
        owner = AfxGetApp()->m_pMainWnd->GetSafeWidget();
    if (owner) owner = owner->window();

    m_impl = new Impl;
    m_impl->modal = modal;
    auto* w = new DialogWidget(this, owner, windowFlagsOf(*t, modal));
    m_impl->widget = w;
    // The font comes first: the dialog units are measured from it, and all the positions and sizes
    // below from the units.
    w->setFont(dialogFont(t->fontName, t->fontPoints));
    m_impl->units = dialogBaseUnits(w->font());
    w->setWindowTitle(toQt(t->caption));
    QRect client = dialogUnitsToPixels(m_impl->units, 0, 0, t->cx, t->cy);
    w->setFixedSize(client.size());

    std::vector<QWidget*> tabStops;
    for (const ControlTemplate& c : t->controls) {
        int pw = 0, ph = 0;
        QWidget* cw = makeControl(c, w, pw, ph);
        cw->setProperty(kControlId, c.id);
        QRect r = dialogUnitsToPixels(m_impl->units, c.x, c.y, c.cx, c.cy);
        // A picture keeps the position from its template but takes its own size.
        if (pw > 0 && ph > 0) r.setSize(QSize(pw, ph));
        cw->setGeometry(r);
        // A group box overlaps the controls it frames; put at the bottom, it does not cover them
        // or take their clicks.
        if (c.kind == ControlKind::GroupBox) cw->lower();
        if (takesFocus(c.kind))
            cw->setFocusPolicy((c.style & style::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
        else
            cw->setFocusPolicy(Qt::NoFocus);
        if (c.style & style::Disabled) cw->setEnabled(false);
        if ((c.style & style::TabStop) && takesFocus(c.kind)) tabStops.push_back(cw);
        m_impl->controls.push_back({&c, cw, nullptr, nullptr});
    }
    // Links each tab stop to the one before it, so Tab follows template order; with fewer than two
    // there is nothing to link.
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);

    // A static's mnemonic goes to the next control in template order that takes the focus.
    for (std::size_t i = 0; i < m_impl->controls.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(m_impl->controls[i].widget);
        const ControlTemplate& c = *m_impl->controls[i].spec;
        if (!label || c.kind != ControlKind::StaticText || (c.style & style::SsNoPrefix)) continue;
        if (!hasMnemonic(widgetText(label))) continue;
        for (std::size_t j = i + 1; j < m_impl->controls.size(); ++j) {
            // Controls without the TabStop style have ClickFocus, which lacks this bit, so the
            // mnemonic passes over them to the next tab stop.
            if (m_impl->controls[j].widget->focusPolicy() & Qt::TabFocus) {
                label->setBuddy(m_impl->controls[j].widget);
                // Set again because QLabel takes its mnemonic from a text that is set while it has
                // a buddy.
                setWidgetText(label, widgetText(label));
                break;
            }
        }
    }

    // Notifications of the controls, to the message map.
    QPointer<DialogWidget> guard(w);
    // The callbacks hold the window and the id, not the CDialog, because the widgets can outlive
    // the dialog object until deleteLater takes effect. Labels and group boxes match no branch and
    // report nothing.
    for (auto& control : m_impl->controls) {
        const int id = control.spec->id;
        if (auto* button = qobject_cast<QPushButton*>(control.widget)) {
            QObject::connect(button, &QPushButton::clicked, w, [guard, id] {
                if (guard) guard->command(id, BN_CLICKED);
            });
        } else if (auto* list = dynamic_cast<ListViewWidget*>(control.widget)) {
            list->setNotify([guard](NMHDR& header) {
                if (guard) guard->notify(header);
            });
        } else if (auto* box = qobject_cast<QListWidget*>(control.widget)) {
            if (control.spec->style & style::LbsNotify) {
                // The cast holds because makeControl creates list boxes as ListBoxWidget.
                static_cast<ListBoxWidget*>(box)->setDoubleClicked([guard, id] {
                    if (guard) guard->command(id, LBN_DBLCLK);
                });
                // Qt emits this while the selection is being changed, so the property set by
                // CListBox for the length of its call is still true for changes made by the code.
                QObject::connect(box, &QListWidget::itemSelectionChanged, w, [guard, id, box] {
                    if (guard && !box->property("zelkProgrammatic").toBool())
                        guard->command(id, LBN_SELCHANGE);
                });
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(control.widget)) {
            // textChanged also fires when the code sets the text, so filling the fields through
            // UpdateData(false) can raise EN_CHANGE during OnInitDialog.
            QObject::connect(edit, &QLineEdit::textChanged, w, [guard, id] {
                if (guard) guard->command(id, EN_CHANGE);
            });
        } else if (auto* ip = dynamic_cast<IpAddressWidget*>(control.widget)) {
            ip->setChanged([guard, id] {
                if (guard) guard->command(id, EN_CHANGE);
            });
        }
    }

    attach(w, kNoId, parent);
    return true;
}

void CDialog::initialise() {
    // Reset before OnInitDialog, which may itself call EndDialog and set it again.
    m_ending = false;
    bool setFocus = OnInitDialog();
    // False from OnInitDialog means that it has placed the focus itself; m_impl is null when it
    // destroyed the window.
    if (!m_impl || !setFocus) return;
    // Picks the first enabled tab stop that is not hidden. isVisibleTo is used because isVisible
    // is false for every control until the window is shown.
    for (auto& c : m_impl->controls) {
        // Not shown yet: the window gives this control the focus when it is.
        if ((c.spec->style & style::TabStop) && takesFocus(c.spec->kind) && c.widget->isEnabled() &&
            c.widget->isVisibleTo(m_impl->widget)) {
            c.widget->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

bool CDialog::Create(int templateId, CWnd* parent) {
    if (!build(templateId, parent, false)) return false;
    const DialogTemplate* t = findDialogTemplate(templateId);
    initialise();
    if (!m_impl) return false;  // OnInitDialog destroyed it
    if (t->style & dialogStyle::Centre) CenterWindow();
    if (t->style & dialogStyle::Visible) m_impl->widget->show();
    if (t->style & dialogStyle::Centre) CenterWindow();  // again, now the frame is known
    return true;
}

INT_PTR CDialog::DoModal() {
    // -1 tells a dialog that could not be built from one that ended with a result.
    if (!build(m_templateId, m_pParentWnd, true)) return -1;
    // The result if the window goes without a call to EndDialog.
    m_result = IDCANCEL;
    initialise();
    if (!m_impl) return m_result;
    DialogWidget* w = m_impl->widget;
    // When OnInitDialog has already ended the dialog, it is neither shown nor run, and its result
    // is returned.
    if (!m_ending) {
        w->setWindowModality(Qt::ApplicationModal);
        // The arrow over a dialog that wants input, whatever the caller's wait cursor.
        const bool waiting = waitCursorDepth() > 0;
        if (waiting) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        w->show();
        if (!w->parentWidget()) CenterWindow();
        QEventLoop loop;
        m_impl->loop = &loop;
        if (UiTestHooks* hooks = UiTestHooks::active()) {
            const int id = m_templateId;
            QPointer<DialogWidget> running(w);
            // Fires once the loop below is running, so a test's answer meets the dialog as a user
            // would. Without an answer, or if the answer leaves it open, the dialog is recorded
            // and cancelled, so a test does not hang on it.
            QTimer::singleShot(0, w, [this, hooks, id, running] {
                // Not for a dialog that has ended (its object may be gone) meanwhile.
                if (!running || running->owner() != this) return;
                std::function<void(CDialog&)> answer;
                if (UiTestHooks::active() == hooks && hooks->takeModalAnswer(id, answer))
                    answer(*this);
                if (m_impl && !m_ending) {
                    if (UiTestHooks::active() == hooks) hooks->recordUnanswered(id);
                    EndDialog(IDCANCEL);
                }
            });
        }
        // Tested again because showing the window can run handlers that end it. An exit requested
        // before exec has no effect, and the loop would then wait on.
        if (!m_ending) loop.exec(QEventLoop::DialogExec);
        if (m_impl) m_impl->loop = nullptr;
        // Uses the value saved before the loop, so the override is removed exactly when it was
        // set, even if the wait cursor's depth changed meanwhile.
        if (waiting) QGuiApplication::restoreOverrideCursor();
    }
    // The window is taken down here and not in EndDialog, so a handler can still read its controls
    // after calling EndDialog.
    tearDown();
    return m_result;
}

// For a modal dialog this only asks the loop to stop; m_ending covers the time before the loop
// exists. A modeless dialog is merely hidden and keeps its window until DestroyWindow.
void CDialog::EndDialog(int result) {
    m_result = result;
    if (!m_impl) return;
    if (m_impl->modal) {
        m_ending = true;
        if (m_impl->loop) m_impl->loop->exit(result);
    } else {
        m_impl->widget->hide();
    }
}

bool CDialog::DestroyWindow() {
    if (!m_impl) return false;
    // A modal window is not torn down under its running loop: it ends as cancelled, and DoModal
    // does the rest.
    if (m_impl->modal) {
        EndDialog(IDCANCEL);
        return true;
    }
    CWinApp* app = AfxGetApp();
    // Read before tearDown, since PostNcDestroy may delete this object. After that call only the
    // locals are used.
    const bool wasMain = app && app->m_pMainWnd == this;
    tearDown();
    if (wasMain) {
        app->m_pMainWnd = nullptr;
        // Like the platform's quit message: the loop ends when it next runs, even if the
        // window goes before the loop has started.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
    return true;
}

void CDialog::tearDown() {
    // A WM_DESTROY handler that destroys the window again finds it already going.
    if (!m_impl || m_impl->destroying) return;
    m_impl->destroying = true;
    // Sent while the controls are still bound, so a handler can read them a last time.
    WindowProc(WM_DESTROY, 0, 0);
    if (!m_impl) return;
    Impl* impl = m_impl;
    // Cleared before the handles are detached, so that a lookup or onControlGone called from here
    // on finds no window and returns.
    m_impl = nullptr;
    for (auto& c : impl->controls) {
        // The handles usually outlive the window as members of the dialog; once detached, their
        // methods find no widget.
        if (c.bound) c.bound->detach();
        if (c.plain) c.plain->detach();
    }
    DialogWidget* w = impl->widget;
    // The widget lives on until the event loop deletes it, and must not call back into a dialog
    // that may be gone by then.
    w->forgetOwner();
    detach();
    w->hide();
    // The widget may be in the middle of delivering the event that destroyed it.
    w->deleteLater();
    // Also frees the handles given out by controlById, so a pointer from there must not be kept
    // beyond the window's life.
    delete impl;
    // Has to stay last: an override may delete the object, as is common for modeless dialogs.
    PostNcDestroy();
}

void CDialog::onBound(int id, CWnd& control) {
    if (!m_impl) return;
    if (Impl::Control* c = m_impl->find(id)) c->bound = &control;
}

void CDialog::onControlGone(CWnd& control) {
    if (!m_impl) return;
    // Without this, controlById and tearDown would go on using a handle that no longer exists.
    for (auto& c : m_impl->controls)
        if (c.bound == &control) c.bound = nullptr;
}

CWnd* CDialog::controlById(int id) const {
    if (!m_impl) return nullptr;
    Impl::Control* c = m_impl->find(id);
    if (!c) return nullptr;
    // A bound handle goes before a plain one. The plain one is made on first request and kept, so
    // repeated calls return the same pointer.
    if (c->bound) return c->bound;
    if (!c->plain) {
        c->plain = std::make_unique<CWnd>();
        c->plain->attach(c->widget, id, const_cast<CDialog*>(this));
    }
    return c->plain.get();
}

QWidget* CDialog::widgetById(int id) const {
    if (!m_impl) return nullptr;
    Impl::Control* c = m_impl->find(id);
    return c ? c->widget : nullptr;
}

bool CDialog::OnInitDialog() {
    // This first exchange is what binds the handles, so an override must call the base version
    // before it uses them.
    UpdateData(false);
    return true;
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    // The same DoDataExchange serves both directions. It may run many times, as DDX_Control skips
    // handles that are already bound.
    DoDataExchange(&dx);
    return !dx.failed();
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    // A failed exchange leaves the dialog open for the user to correct.
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Clicks on OK and Cancel that arrive here get their standard effect. The high word holds the
    // notification and the low word the control's id.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::MapDialogRect(RECT* rect) const {
    if (!rect || !m_impl) return;
    // Right and bottom are worked out from the size, because QRect::right() is one less than a
    // RECT's right edge: left 10 and width 50 give 59 there, but 60 in a RECT.
    QRect r = dialogUnitsToPixels(m_impl->units, rect->left, rect->top, rect->right - rect->left,
                                  rect->bottom - rect->top);
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control && control->GetSafeWidget()) control->GetSafeWidget()->setFocus(Qt::TabFocusReason);
}

void CDialog::NextDlgCtrl() {
    // Does nothing unless the focus is inside this dialog. The walk skips disabled controls and
    // those without a tab stop, and stops when it comes round to where it began.
    if (QWidget* f = QApplication::focusWidget(); f && m_impl && f->window() == m_impl->widget) {
        QWidget* next = f->nextInFocusChain();
        while (next && next != f && !((next->focusPolicy() & Qt::TabFocus) && next->isEnabled()))
            next = next->nextInFocusChain();
        if (next) next->setFocus(Qt::TabFocusReason);
    }
}

void CDialog::PrevDlgCtrl() {
    if (QWidget* f = QApplication::focusWidget(); f && m_impl && f->window() == m_impl->widget) {
        QWidget* prev = f->previousInFocusChain();
        while (prev && prev != f && !((prev->focusPolicy() & Qt::TabFocus) && prev->isEnabled()))
            prev = prev->previousInFocusChain();
        if (prev) prev->setFocus(Qt::BacktabFocusReason);
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    auto* dialog = pDX ? dynamic_cast<CDialog*>(pDX->m_pDlgWnd) : nullptr;
    // A handle that has a widget is left alone, which makes repeated exchanges harmless.
    if (!dialog || control.GetSafeWidget()) return;
    QWidget* widget = dialog->widgetById(id);
    if (!widget) {
        std::fprintf(stderr, "dialog %d has no control %d to bind\n", dialog->GetTemplateId(), id);
        return;
    }
    // A mismatch is reported and the handle stays unbound, so its methods do nothing; the exchange
    // itself goes on.
    if (!control.AttachControl(widget)) {
        std::fprintf(stderr, "control %d of dialog %d is not of the kind bound to it\n", id,
                     dialog->GetTemplateId());
        return;
    }
    control.attach(widget, id, dialog);
    // Lets tearDown detach the handle, and controlById return it in place of a plain one.
    dialog->onBound(id, control);
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    auto* dialog = pDX ? dynamic_cast<CDialog*>(pDX->m_pDlgWnd) : nullptr;
    if (!dialog) return;
    QWidget* widget = dialog->widgetById(id);
    if (!widget) return;
    // When saving, the control's text goes to the variable, otherwise the variable's to the
    // control. A control that does not exist leaves both untouched.
    if (pDX->m_bSaveAndValidate)
        value = CString(fromQt(widgetText(widget)));
    else
        setWidgetText(widget, toQt(value));
}

}  // namespace zelk
