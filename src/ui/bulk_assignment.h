// Sends a bulk plan (BulkAssignDialog): the devices one after another on a thread of their
// own, each with the default device password, under one progress window that shows each
// device's result as it comes, the time left, and a Cancel that stops after the current
// device; then one search verifies every accepted change, and the window turns into the
// table of results, with Copy and Save.
//
// Threads: UI thread. The sending thread owns what it writes (shared state); the window never
// waits for it, for g_deviceLock or for a socket.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ui/bulk_assign_dialog.h"

class QWidget;

namespace zelk {

struct BulkRow {
    enum class Outcome {
        Waiting,     // not yet sent
        Sending,     // the current device
        Accepted,    // the device accepted; the search is still to come
        Verified,    // the search showed the new settings
        Unverified,  // accepted, but the search showed something else (seen) or nothing
        Refused,     // message: the device's
        NoAnswer,
        BadReply,
        Conflict,  // answers that contradict each other
        NetworkError,
        NotListed,  // a file's MAC no listed device has: nothing sent
        NotSent,    // cancelled before its turn
    };
    PlannedAssignment planned;
    Outcome outcome = Outcome::Waiting;
    std::string message;  // valid UTF-8
    std::string seen;     // for unverified: what the search saw
};

class BulkAssignment {
    Q_DECLARE_TR_FUNCTIONS(zelk::BulkAssignment)

  public:
    using LabelOf = BulkAssignDialog::LabelOf;
    // Returns when the results window is closed (or the program is closing); the rows as
    // they ended. searchStarted runs as the verification search begins.
    static std::vector<BulkRow> run(QWidget* owner, const std::vector<PlannedAssignment>& plan,
                                    const std::string& password, const LabelOf& labelOf,
                                    const std::function<void()>& searchStarted);

    static QString outcomeText(const BulkRow& row);
    // The results as CSV (mac,label,name,ip,result,message), for Save.
    static std::string resultsCsv(const std::vector<BulkRow>& rows, const LabelOf& labelOf);
};

}  // namespace zelk
