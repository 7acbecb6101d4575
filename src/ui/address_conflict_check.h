// Before new addresses are sent: whether another host on the network already answers for
// them (net/address_conflict.h), checked off the UI thread, and the user's choice when one
// does. The warning never refuses: the user may send anyway.
//
// Threads: UI thread.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>
#include <vector>

#include "net/address_conflict.h"

class QWidget;

namespace zelk {

class AddressConflictCheck {
    Q_DECLARE_TR_FUNCTIONS(zelk::AddressConflictCheck)

  public:
    // The conflicts among the questions; none when the check was cancelled or the program
    // is closing.
    static std::optional<std::vector<AddressConflict>> find(
        QWidget* owner, const std::vector<ConflictQuestion>& questions);
    // For one device: true when nothing else uses the address or the user chose to send
    // anyway; false when the user cancelled (nothing is sent then).
    static bool confirm(QWidget* owner, const ConflictQuestion& question);
    // Several: true when the user chose to assign anyway.
    static bool confirmMany(QWidget* owner, const std::vector<AddressConflict>& conflicts);
    // "Another host on the network, with MAC %1, already answers at %2."
    static QString warningText(const AddressConflict& conflict);
};

}  // namespace zelk
