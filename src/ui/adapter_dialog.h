// The Choose Adapter for Discovery dialog: asked by the discovery worker, once at its
// start, when the computer has several IPv4 addresses, and by the main window's Change
// Adapter... at any time. It lists them in the system's order, each with its interface's
// name,
// preselects the one confirmed last time (General/LastAdapter), and on OK (or a double
// click) makes the selected one the chosen adapter and stores it. Cancel, Esc, the close
// box and OK without a selection change nothing.
//
// Threads: UI thread; the worker waits meanwhile (DiscoveryBridge::runAdapterDialog).
#pragma once

#include <QDialog>

class QListWidget;

namespace zelk {

class AdapterDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AdapterDialog(QWidget* parent = nullptr);

    QListWidget* addressList() const { return m_list; }
    void accept() override;
    // Why OK's choice could not be stored in the settings file; empty when it was.
    QString storeError() const { return m_storeError; }

  private:
    QListWidget* m_list;
    QString m_storeError;
};

// Runs the dialog modally over owner (the main window; may be null); true when it ended
// with OK.
bool runAdapterDialog(QWidget* owner);

}  // namespace zelk
