// The device list's view: a QTableView whose cells that cannot be selected (the placeholder
// rows "Searching..." and "No devices found.") offer assistive tools nothing to do. Qt's
// accessible table cell offers its Toggle action on every cell, whatever the item's flags,
// so the view's accessible interface is Qt's own wrapped: its cells are handed out through
// wrappers that leave the action out where the row cannot be selected.
//
// Threads: UI thread only.
#pragma once

#include <QTableView>

namespace zelk {

class DeviceTableView : public QTableView {
    Q_OBJECT

  public:
    explicit DeviceTableView(QWidget* parent = nullptr);
};

}  // namespace zelk
