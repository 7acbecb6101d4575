// After devices accepted new settings: the settle pause, one search that shows whether each
// device answers with its new address, mask and gateway, and the journal line of each
// change. The window's device list is then the search's (it is handed to the window as any
// pass's end is).
//
// Threads: UI thread. The pause, the search and the journal's writes run on the wait's own
// thread (BackgroundWait), which goes on to its end even when the user cancels the wait.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journal/change_journal.h"
#include "net/address_assignment.h"
#include "net/change_verification.h"
#include "protocol/device_record.h"

class QWidget;

namespace zelk {

struct AcceptedChange {
    DeviceRecord before;  // the device as the window listed it
    AddressSettings after;
};

struct VerifiedChanges {
    std::vector<ChangeVerdict> verdicts;  // one per change, in their order
    QString journalProblem;               // why the journal could not be written, if so
};

class ChangeVerifier {
    Q_DECLARE_TR_FUNCTIONS(zelk::ChangeVerifier)

  public:
    // searchStarted runs (on the UI thread) as the search begins; the search then runs to
    // its end and hands its devices to the window. None when a wait was cancelled or the
    // program is closing; the changes are journalled all the same (as cancelled when the
    // pause before the search was cancelled).
    static std::optional<VerifiedChanges> verify(QWidget* owner,
                                                 const std::vector<AcceptedChange>& changes,
                                                 const std::string& via,
                                                 const std::function<void()>& searchStarted);

    // Journals a change the device did not accept (code: the assignment's ReplyResult).
    static void journalFailure(const DeviceRecord& before, const AddressSettings& after, int code,
                               const std::string& via);

    // "Device 02:5A:00:00:00:03 now answers at 192.168.1.10." or what the search saw instead.
    static QString verdictText(const ChangeVerdict& verdict, const AddressSettings& settings);
};

}  // namespace zelk
