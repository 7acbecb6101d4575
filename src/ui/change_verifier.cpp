/*
 * Finds out whether devices really took the settings they accepted, and records every change in
 * the journal. ChangeVerifier::verify runs two background waits: a pause that lets the devices
 * move, then one search whose result judges all the changes. Cancelling the pause journals the
 * changes as cancelled and skips the search. The verdicts keep the order of the changes, which
 * callers rely on to match them up. Changes that a device did not accept bypass all this and go
 * through journalFailure.
 */
#include "ui/change_verifier.h"

#include <memory>
#include <mutex>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/ui_bridge.h"
#include "protocol/address_text.h"
#include "ui/address_strings.h"
#include "ui/background_wait.h"

namespace zelk {
namespace {

using Clock = WaitTicket::Clock;
using namespace std::chrono_literals;

// Passed to setStep by the two waits and read back by waitDescription to choose the text.
enum Step { Settling = 1, Searching };

std::string nameOf(const DeviceRecord& device) {
    // Kept as the device sent it; the journal writes what is not UTF-8 as a replacement.
    return std::string(device.name, strnlen(device.name, sizeof device.name));
}

// The journal knows two results here: a device that answers with other settings and one that is
// silent both count as unverified.
std::string_view resultOf(const ChangeVerdict& verdict) {
    return verdict.outcome == ChangeVerdict::Outcome::Verified ? change_result::kVerified
                                                               : change_result::kUnverified;
}

// Takes the old settings and the name from the record listed before the change, the new ones from
// what was sent. The time is that of journalling, so a verified change carries the time after its
// search.
ChangeEntry entryOf(const AcceptedChange& change, std::string_view result, const std::string& via) {
    ChangeEntry entry;
    entry.time = journalTimeNow();
    entry.mac = change.after.mac;
    entry.name = nameOf(change.before);
    entry.before = {change.before.ip, change.before.mask, change.before.gateway};
    entry.after = {change.after.ip, change.after.mask, change.after.gateway};
    entry.result = std::string(result);
    entry.via = via;
    return entry;
}

// Filled by the search's work function and read by verify only once that wait has finished.
struct SearchResult {
    std::vector<ChangeVerdict> verdicts;
    std::string journalProblem;
};

}  // namespace

QString ChangeVerifier::verdictText(const ChangeVerdict& verdict, const AddressSettings& settings) {
    switch (verdict.outcome) {
        case ChangeVerdict::Outcome::Verified:
            return tr("Device %1 now answers at %2.")
                .arg(macQString(settings.mac), ipv4QString(settings.ip));
        case ChangeVerdict::Outcome::AnswersOtherwise: {
            // An AnswersOtherwise verdict must carry the record that was seen; it is read here
            // without a check.
            const DeviceRecord& seen = *verdict.seen;
            QString what = QString::fromStdString(ipv4String(seen.ip));
            if (seen.mask != settings.mask)
                what = tr("%1, mask %2").arg(what, QString::fromStdString(ipv4String(seen.mask)));
            if (seen.gateway != settings.gateway)
                what = tr("%1, gateway %2")
                           .arg(what, QString::fromStdString(ipv4String(seen.gateway)));
            return tr("The device accepted the settings, but it answers with %1.").arg(what);
        }
        case ChangeVerdict::Outcome::NotAnswering:
            break;
    }
    return tr("The device accepted the settings, but it does not answer any more.");
}

void ChangeVerifier::journalFailure(const DeviceRecord& before, const AddressSettings& after,
                                    int code, const std::string& via) {
    std::string problem;
    appendChange(entryOf({before, after}, failedAssignmentResult(code), via), problem);
}

namespace {

// What the wait shows: one device by its MAC and new address, several by their number.
std::function<QString(const WaitTicket::Status&)> waitDescription(
    const std::vector<AcceptedChange>& changes) {
    const int count = static_cast<int>(changes.size());
    const QString first = changes.empty() ? QString() : macQString(changes.front().after.mac);
    const QString where = changes.empty() ? QString() : ipv4QString(changes.front().after.ip);
    // Captures finished strings and the number by value, so the description doesn't depend on the
    // list of changes staying alive.
    return [count, first, where](const WaitTicket::Status& status) {
        if (count == 1 && status.step == Settling)
            return ChangeVerifier::tr("Giving device %1 time to move to %2.").arg(first, where);
        if (count == 1)
            return ChangeVerifier::tr(
                       "Searching for device %1 at %2, to see whether it took its new settings.")
                .arg(first, where);
        if (status.step == Settling)
            return ChangeVerifier::tr("Giving the %n devices time to move to their new addresses.",
                                      "", count);
        return ChangeVerifier::tr(
            "Searching for the %n devices, to see whether they took their new settings.", "",
            count);
    };
}

}  // namespace

// Returns one verdict for each change, in the same order, or nothing when either wait did not
// finish. searchStarted is called only if the pause ran to its end.
std::optional<VerifiedChanges> ChangeVerifier::verify(QWidget* owner,
                                                      const std::vector<AcceptedChange>& changes,
                                                      const std::string& via,
                                                      const std::function<void()>& searchStarted) {
    auto result = std::make_shared<SearchResult>();
    const auto describe = waitDescription(changes);
    const auto pause = engineTimings().settlePause;
    const WaitEnd settled = BackgroundWait::run(owner, describe, [pause](WaitTicket& ticket) {
        // The step carries the time it will end; the search below passes none, as its length is
        // not known here.
        ticket.setStep(Settling, Clock::now() + pause);
        ticket.pause(pause);
    });
    if (settled.kind != WaitEnd::Kind::Finished) {
        // The devices accepted the changes; whether they took them is not known.
        std::string problem;
        for (const AcceptedChange& change : changes)
            appendChange(entryOf(change, change_result::kCancelled, via), problem);
        return std::nullopt;
    }
    // Called between the two waits, so before the search begins. It may be empty.
    if (searchStarted) searchStarted();
    // Once started the search runs to its end, Cancel or not, so that the window always gets
    // the devices it found in place of those it shows while it runs.
    const WaitEnd end =
        BackgroundWait::run(owner, describe, [result, changes, via](WaitTicket& ticket) {
            ticket.setStep(Searching, std::nullopt);
            const std::vector<DeviceRecord> devices = searchForVerification();
            uiBridge().postMessage(FinishedDiscovery);
            for (const AcceptedChange& change : changes) {
                // The one list of devices found serves every change, so the number of changes
                // doesn't add searches.
                const ChangeVerdict verdict = judgeChange(devices, change.after);
                result->verdicts.push_back(verdict);
                ChangeEntry entry = entryOf(change, resultOf(verdict), via);
                entry.seen = seenText(verdict, change.after);
                std::string problem;
                // appendChange stands first in the condition so that it runs for every change,
                // even after one failed. Only the first problem is kept for the user.
                if (!appendChange(entry, problem) && result->journalProblem.empty())
                    result->journalProblem = problem;
            }
        });
    // The verdicts may be incomplete in this case, so they are not read.
    if (end.kind != WaitEnd::Kind::Finished) return std::nullopt;
    VerifiedChanges verified;
    verified.verdicts = result->verdicts;
    verified.journalProblem = QString::fromStdString(result->journalProblem);
    return verified;
}

}  // namespace zelk
