// The Qt window of a CDialog: routes keys, the close box, posted messages and painting to
// the dialog's message map. It forgets its dialog when the dialog goes, so events that
// arrive afterwards (a message posted to a destroyed window) do nothing.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QPointer>

class QPushButton;

#include "platform/win_types.h"

namespace zelk {

class CDialog;

class DialogWidget : public QDialog {
  public:
    DialogWidget(CDialog* owner, QWidget* parent, Qt::WindowFlags flags);
    ~DialogWidget() override;

    CDialog* owner() const { return m_owner; }
    // The template's default push button, or null: Enter's target when the focused control
    // does not take the key.
    void setDefaultButton(QPushButton* button);
    void forgetOwner() { m_owner = nullptr; }

    // WM_COMMAND and WM_NOTIFY to the dialog, now (UI thread).
    void command(int id, UINT code);
    void notify(NMHDR& header);

    static QEvent::Type postedMessageType();

    void reject() override;
    void accept() override;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    CDialog* m_owner;
    QPointer<QPushButton> m_defaultButton;
};

class PostedMessageEvent : public QEvent {
  public:
    PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(DialogWidget::postedMessageType()),
          message(message),
          wParam(wParam),
          lParam(lParam) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

}  // namespace zelk
