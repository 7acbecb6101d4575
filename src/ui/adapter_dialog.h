// The Choose Adapter for Discovery dialog: asked by the discovery worker, once at its
// start, when the computer has several IPv4 addresses, and by the main window's Change
// Adapter... at any time. Its first row is "All adapters" (every usable adapter at once);
// then every address in the system's order with its interface's name, an interface that
// cannot be used (no carrier, no multicast, down) greyed with the reason. It preselects
// the choice stored last time (All adapters when none is), and on OK (or a double click)
// makes the selected row the choice and stores it, with the check box that skips the
// question at the next starts. Cancel, Esc, the close box and OK without a selection
// change nothing.
//
// Threads: UI thread; the worker waits meanwhile (DiscoveryBridge::runAdapterDialog).
#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;

namespace zelk {

class AdapterDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AdapterDialog(QWidget* parent = nullptr);

    QListWidget* addressList() const { return m_list; }
    QCheckBox* atEveryStartBox() const { return m_atEveryStart; }
    void accept() override;
    // Why OK's choice could not be stored in the settings file; empty when it was.
    QString storeError() const { return m_storeError; }

  private:
    QListWidget* m_list;
    QCheckBox* m_atEveryStart;
    QString m_storeError;
};

// Runs the dialog modally over owner (the main window; may be null); true when it ended
// with OK.
bool runAdapterDialog(QWidget* owner);
// At the worker's start: the stored choice when it is to be used at every start (and its
// address is still this host's), otherwise the dialog.
void chooseAdapterAtStart(QWidget* owner);

}  // namespace zelk
