#include "platform/dialog_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/dialog.h"
#include "platform/tsan_sync.h"

namespace zelk {

DialogWidget::DialogWidget(CDialog* owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_owner(owner) {}

DialogWidget::~DialogWidget() = default;

QEvent::Type DialogWidget::postedMessageType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void DialogWidget::command(int id, UINT code) {
    if (m_owner)
        dispatchMessage(*m_owner, WM_COMMAND,
                        MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0);
}

void DialogWidget::notify(NMHDR& header) {
    if (!m_owner) return;
    header.hwndFrom = m_owner->GetDlgItem(static_cast<int>(header.idFrom));
    dispatchMessage(*m_owner, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

bool DialogWidget::event(QEvent* event) {
    takeOver(event);  // before reading the type: a posted message comes from any thread
    if (event->type() == postedMessageType()) {
        auto* posted = static_cast<PostedMessageEvent*>(event);
        if (m_owner) dispatchMessage(*m_owner, posted->message, posted->wParam, posted->lParam);
        return true;
    }
    return QDialog::event(event);
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers();
    const bool plain =
        mods == Qt::NoModifier || (mods == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && event->key() == Qt::Key_Escape) {
        command(IDCANCEL, BN_CLICKED);
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The focused control did not take Enter (a focused push button does): the
        // template's default button, else OK.
        if (m_defaultButton && m_defaultButton->isVisible()) {
            if (m_defaultButton->isEnabled()) m_defaultButton->click();
            return;
        }
        command(IDOK, BN_CLICKED);
        return;
    }
    event->ignore();
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The close box is Cancel; the dialog decides whether the window goes.
    event->ignore();
    command(IDCANCEL, BN_CLICKED);
}

void DialogWidget::reject() {
    command(IDCANCEL, BN_CLICKED);
}

void DialogWidget::accept() {
    command(IDOK, BN_CLICKED);
}

void DialogWidget::setDefaultButton(QPushButton* button) {
    m_defaultButton = button;
}

void DialogWidget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt makes the first button the default of a dialog that has none; the templates say
    // which one is, and a dialog without one (the main window) shows none.
    if (!m_defaultButton) {
        for (QPushButton* button : findChildren<QPushButton*>())
            if (button->isDefault() && !button->hasFocus()) button->setDefault(false);
    }
}

void DialogWidget::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (m_owner) dispatchMessage(*m_owner, WM_PAINT, 0, 0);
}

}  // namespace zelk
