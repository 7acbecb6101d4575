/*
 * Carries out what the user asks of listed devices: set one address, undo a change, set many, or
 * open a device's web pages. One change runs from the dialog through the conflict check, the
 * sending, password prompts after a refusal and a verifying search; configure adds a probe and the
 * browser. Slow network work runs on BackgroundWait's threads, which fill a shared result that the
 * UI side reads once the wait has finished. The busy flag keeps a second action from starting
 * meanwhile, and since the window may be destroyed during a dialog or wait, the steps check
 * windowGone() before going on.
 */
#include "ui/device_actions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "export/device_text.h"
#include "net/adapter_set.h"
#include "net/address_assignment.h"
#include "net/engine_timings.h"
#include "net/pinger.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"
#include "ui/adapter_loss_texts.h"
#include "ui/address_conflict_check.h"
#include "ui/address_strings.h"
#include "ui/background_wait.h"
#include "ui/browser_opener.h"
#include "ui/bulk_assign_dialog.h"
#include "ui/bulk_assignment.h"
#include "ui/change_verifier.h"
#include "ui/message_box.h"
#include "ui/password_dialog.h"
#include "ui/set_address_dialog.h"
#include "ui/setting_texts.h"

namespace zelk {
namespace {

using Clock = WaitTicket::Clock;
using namespace std::chrono_literals;

// The device as the password prompt names it: its name (as the list shows it) and MAC.
QString deviceDescription(const DeviceRecord& device) {
    // The length is bounded by the field, because a name that fills it has no terminating zero.
    // simplified() trims and collapses white space, so a name of blanks alone becomes empty and
    // the MAC stands by itself.
    const QString name =
        QString::fromStdString(
            visibleText(toValidUtf8({device.name, qstrnlen(device.name, sizeof device.name)})))
            .simplified();
    return name.isEmpty() ? macQString(device.mac)
                          : QStringLiteral("%1 (%2)").arg(name, macQString(device.mac));
}

// The steps the progress dialog names.
enum Step { AwaitingSearchEnd = 1, AwaitingReply, Settling, Probing, RestartingSearch };

// What one assignment's thread leaves behind. Each attempt has its own, so a retry starts
// with an empty device message.
struct AssignmentResult {
    // Holds until assignAddress returns a code of its own.
    int code = ReplyResult::NoReply;
    char message[kMessageBufferSize] = "";
    AnswerConflict conflict;
    LostAdapter lost;
};

// Filled on the probe's thread. The time covers the connection attempt alone, without the settle
// pause before it.
struct ProbeResult {
    bool answered = false;
    std::chrono::milliseconds waited{0};
};

// The assignment's thread takes g_deviceLock itself, before assignAddress takes it again
// (it is recursive), so that a Cancel pressed while a discovery pass holds the lock ends
// the wait with nothing sent.
void runAssignment(WaitTicket& ticket, const AddressSettings& settings, std::string& password,
                   std::uint8_t followUp, AssignmentResult& result) {
    // Overwrites the password on every way out of the function, the early returns after a cancel
    // included. It works on the caller's string in place, so the text stays valid until
    // assignAddress has returned.
    struct Wipe {
        std::string& text;
        ~Wipe() { std::fill(text.begin(), text.end(), '\0'); }
    } wipe{password};
    // No end time is given, since how long the running pass will keep the lock is not known here.
    ticket.setStep(AwaitingSearchEnd, std::nullopt);
    std::unique_lock lock(g_deviceLock, std::defer_lock);
    // A plain lock() could not be interrupted. Trying every 10 ms lets the pause notice a cancel
    // and leave without the lock.
    while (!lock.try_lock())
        if (!ticket.pause(10ms)) return;
    // The point of no return: it comes after the lock is held and before anything is sent.
    // assign() later uses the committed mark to tell a cancel that stopped the request from one
    // that came too late.
    if (!ticket.commit()) return;
    // A followUp of 1 makes the shown deadline two reply waits long. If replyWait were 3 s, the
    // dialog would count towards 6 s for it and 3 s for other values.
    const int waits = followUp == 1 ? 2 : 1;
    ticket.setStep(AwaitingReply, Clock::now() + waits * engineTimings().replyWait);
    result.code = assignAddress(settings, password.c_str(), result.message, followUp,
                                ticket.cancelFlag(), &result.conflict, &result.lost);
}

}  // namespace

// Looks in the resources for names such as device_actions_de.qm. The translator is a child of the
// application and lives as long as it does; when loading or installing fails it is deleted and
// null is returned, which leaves the source texts in use.
QTranslator* loadDeviceActionsTranslation(const QLocale& locale) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QStringLiteral("device_actions"), QStringLiteral("_"),
                         QStringLiteral(":/i18n")) &&
        QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

// The state behind DeviceActions and the steps its public methods are put together from. The steps
// return outcomes rather than throwing, and a step that returns anything but success has usually
// told the user already, so callers just stop.
struct DeviceActions::Impl {
    DeviceActions& self;
    // Becomes null by itself when the window is destroyed.
    QPointer<QWidget> window;
    // Tells a window that has gone from one that was never given: with a null window from the
    // start, windowGone() stays false and the actions still run.
    bool hadWindow;
    // The devices last handed in by setListedDevices; the address dialogs are built with it.
    DeviceSnapshot listed;
    bool busy = false;
    std::function<QString(const MacAddress&)> labelOf;

    // The window the action was given has been destroyed meanwhile: nothing more is shown.
    bool windowGone() const { return hadWindow && !window; }

    // How one opening of the Set IP Address dialog ended.
    enum class Outcome {
        Cancelled,  // the dialog: nothing sent
        Failed,     // the device did not take the settings (any message shown)
        Succeeded,  // the device took them (and was probed)
        Stopped,    // a wait was cancelled or the program is closing
    };

    // Whether a verified change is reported in a box (Configure goes on to the pages instead).
    enum class SuccessReport { Shown, Silent };
    // prefill: the settings the dialog opens with, when not the device's own (undo).
    Outcome setAddress(DeviceRecord& device, SuccessReport report,
                       const AddressSettings* prefill = nullptr);
    // Sends the settings with the default password, then with each one the user types while
    // the device refuses; Succeeded once the device accepts them.
    Outcome sendUntilAccepted(const DeviceRecord& device, const DeviceRecord& before,
                              const AddressSettings& settings, const std::string& via);
    // After a refusal (or an unreadable default): last is the refused try, if any.
    Outcome askPasswordUntilAccepted(const DeviceRecord& device, const DeviceRecord& before,
                                     const AddressSettings& settings, const std::string& via,
                                     std::optional<AssignmentResult> last);
    // One search shows whether the device took the accepted settings.
    Outcome verifyChange(const DeviceRecord& before, const AddressSettings& settings,
                         const std::string& via, SuccessReport report);
    void setAddresses(const std::vector<DeviceRecord>& devices);
    // Runs one assignment; none when the wait was cancelled or left (with what it means
    // shown to the user).
    std::optional<AssignmentResult> assign(const DeviceRecord& device,
                                           const AddressSettings& settings, std::string password,
                                           std::uint8_t followUp);
    // Stopped covers a wait that did not finish and a window that has gone, even if the device had
    // answered by then.
    enum class ProbeOutcome { Answered, NotAnswered, Stopped };
    // Probes the address (after the settle pause when settle is true); with restartSearch,
    // an answer empties the device list for a new search.
    ProbeOutcome probe(const DeviceRecord& device, std::uint32_t address, bool settle,
                       bool restartSearch);
    void openPages(std::uint32_t address);

    void showFailure(const AssignmentResult& result);
    void show(const QString& text) { showProductMessage(window, text); }
};

namespace {

// One action at a time, announced to the window.
class BusyScope {
  public:
    // The flag changes before the signal goes out, so a slot that asks busy() sees the new value.
    // The destructor does the same on every return path. Both references point into the
    // DeviceActions, which therefore has to outlive the scope.
    BusyScope(DeviceActions& actions, bool& busy) : m_actions(actions), m_busy(busy) {
        m_busy = true;
        emit m_actions.busyChanged(true);
    }
    ~BusyScope() {
        m_busy = false;
        emit m_actions.busyChanged(false);
    }

  private:
    DeviceActions& m_actions;
    bool& m_busy;
};

}  // namespace

// hadWindow is recorded here once, while the pointer is still the one the caller passed.
DeviceActions::DeviceActions(QWidget* window, QObject* parent)
    : QObject(parent), m_impl(new Impl{*this, window, window != nullptr, {}, false, {}}) {}

DeviceActions::~DeviceActions() {
    delete m_impl;
}

void DeviceActions::setListedDevices(DeviceSnapshot devices) {
    m_impl->listed = std::move(devices);
}

bool DeviceActions::busy() const {
    return m_impl->busy;
}

// Works on a copy, because setAddress writes the typed values into its argument and the caller's
// record may change while a dialog is open.
void DeviceActions::setIpAddress(const DeviceRecord& device) {
    if (m_impl->busy) return;
    BusyScope scope(*this, m_impl->busy);
    DeviceRecord copy = device;
    m_impl->setAddress(copy, Impl::SuccessReport::Shown);
}

// An undo is an ordinary change whose dialog opens with the earlier settings, so the user still
// confirms it and may edit it. The device's present record stays the "before" side of the journal
// line.
void DeviceActions::undoChange(const DeviceRecord& device, const AddressSettings& earlier) {
    if (m_impl->busy) return;
    BusyScope scope(*this, m_impl->busy);
    DeviceRecord copy = device;
    m_impl->setAddress(copy, Impl::SuccessReport::Shown, &earlier);
}

void DeviceActions::setLabelLookup(std::function<QString(const MacAddress&)> labelOf) {
    m_impl->labelOf = std::move(labelOf);
}

void DeviceActions::setIpAddresses(const std::vector<DeviceRecord>& devices) {
    if (m_impl->busy) return;
    BusyScope scope(*this, m_impl->busy);
    m_impl->setAddresses(devices);
}

// Asks for everything first and sends last: the plan, then address conflicts, then the password
// setting. Leaving at any of these points means no device has been sent anything.
void DeviceActions::Impl::setAddresses(const std::vector<DeviceRecord>& devices) {
    BulkAssignDialog dialog(devices, listed, labelOf, window);
    if (dialog.exec() != QDialog::Accepted || windowGone()) return;
    const std::vector<PlannedAssignment> plan = dialog.plan();

    std::vector<ConflictQuestion> questions;
    // Pairs each wanted address with the MAC of the device that is to get it.
    for (const PlannedAssignment& p : plan) questions.push_back({p.settings.ip, p.settings.mac});
    const auto conflicts = AddressConflictCheck::find(window, questions);
    // No value means the check gave no result, and the action ends. An empty list means no
    // conflicts were found, and it goes on without a question.
    if (!conflicts || windowGone()) return;
    if (!conflicts->empty() && !AddressConflictCheck::confirmMany(window, *conflicts)) return;

    // Read once and used for the whole plan. Unlike the path for one device, an unreadable setting
    // ends the action here instead of leading to a password prompt.
    const SettingValue setting = readSetting(kDefaultPasswordSetting);
    if (setting.state == SettingValue::State::Unreadable) {
        show(DeviceActions::tr("The default device password of %1 (key Device/DefaultPassword) "
                               "was not sent, because %2. Correct the setting, then try again.")
                 .arg(shownSettingsFilePath(), shownSettingProblem(setting)));
        return;
    }
    BulkAssignment::run(window, plan, setting.value, labelOf,
                        [this] { emit self.searchRestarted(); });
}

void DeviceActions::configure(const DeviceRecord& device) {
    if (m_impl->busy) return;
    BusyScope scope(*this, m_impl->busy);
    DeviceRecord copy = device;
    if (copy.ip == 0 &&
        m_impl->setAddress(copy, Impl::SuccessReport::Silent) != Impl::Outcome::Succeeded)
        return;
    // After the dialog the copy holds the address the device has just taken.
    const std::uint32_t address = copy.ip;
    // No settle pause is asked for: either the address was not changed, or setAddress has already
    // sat through the verifying search and its pause. The device list is left as it is.
    const auto probed = m_impl->probe(copy, address, false, false);
    // For the other outcomes nothing is left to do; probe() has shown the message when the device
    // did not answer.
    if (probed == Impl::ProbeOutcome::Answered) m_impl->openPages(address);
}

DeviceActions::Impl::Outcome DeviceActions::Impl::setAddress(DeviceRecord& device,
                                                             SuccessReport successReport,
                                                             const AddressSettings* prefill) {
    // Has to be taken before the fields are overwritten below. The journal and followUpFor() work
    // from the old settings.
    const DeviceRecord before = device;
    const std::string via = prefill ? "window undo" : "window";
    // The prefill goes into this copy only, so that the dialog opens with it while device and
    // before keep the present settings.
    DeviceRecord shown = device;
    if (prefill) {
        shown.ip = prefill->ip;
        shown.mask = prefill->mask;
        shown.gateway = prefill->gateway;
    }
    SetAddressDialog dialog(shown, listed, window);
    if (dialog.exec() != QDialog::Accepted || windowGone()) return Outcome::Cancelled;
    const SetAddressDialog::Settings typed = dialog.settings();
    // A conflict the user does not accept counts as cancelled, as nothing has been sent yet.
    if (!AddressConflictCheck::confirm(window, {typed.ip, device.mac}) || windowGone())
        return Outcome::Cancelled;
    // The action's own copy keeps the typed values, whatever the outcome.
    device.ip = typed.ip;
    device.mask = typed.mask;
    device.gateway = typed.gateway;
    // The MAC names the device whatever its address is now, and answeredOn carries along the
    // adapter it was heard on.
    const AddressSettings settings{typed.ip, typed.mask, typed.gateway, device.mac,
                                   device.answeredOn};
    const Outcome sent = sendUntilAccepted(device, before, settings, via);
    if (sent != Outcome::Succeeded) return sent;
    return verifyChange(before, settings, via, successReport);
}

DeviceActions::Impl::Outcome DeviceActions::Impl::sendUntilAccepted(const DeviceRecord& device,
                                                                    const DeviceRecord& before,
                                                                    const AddressSettings& settings,
                                                                    const std::string& via) {
    // The setting is read afresh for each change, so a corrected one takes effect without a
    // restart.
    const SettingValue setting = readSetting(kDefaultPasswordSetting);
    // Stays empty when the default password could not be read and so was never tried; the prompt
    // then opens without a refusal notice.
    std::optional<AssignmentResult> first;
    if (setting.state == SettingValue::State::Unreadable) {
        show(DeviceActions::tr("The default device password of %1 (key Device/DefaultPassword) "
                               "was not sent, because %2. Type the device's password in the "
                               "next window, or correct the setting.")
                 .arg(shownSettingsFilePath(), shownSettingProblem(setting)));
        if (windowGone()) return Outcome::Stopped;
    } else {
        first = assign(device, settings, setting.value, followUpFor(before));
        if (!first) return Outcome::Stopped;
        if (first->code == ReplyResult::Ok) return Outcome::Succeeded;
        // Only a refusal is worth another password. Other codes, such as no reply or conflicting
        // answers, are journalled and shown at once, while a refusal is not journalled because the
        // change may still succeed.
        if (first->code != ReplyResult::Refused) {
            ChangeVerifier::journalFailure(before, settings, first->code, via);
            showFailure(*first);
            return Outcome::Failed;
        }
    }
    return askPasswordUntilAccepted(device, before, settings, via, std::move(first));
}

DeviceActions::Impl::Outcome DeviceActions::Impl::askPasswordUntilAccepted(
    const DeviceRecord& device, const DeviceRecord& before, const AddressSettings& settings,
    const std::string& via, std::optional<AssignmentResult> last) {
    // Every try is a whole transaction of its own.
    auto refused = last ? PasswordDialog::Refused::DefaultPassword : PasswordDialog::Refused::None;
    // last is empty at most on the first round, since an assign() without a result returns below.
    // Example: the default is refused, the first prompt says so, a typed password is refused, the
    // second prompt says that, the next is accepted and the loop ends with Ok.
    while (!last || last->code == ReplyResult::Refused) {
        PasswordDialog prompt(deviceDescription(device), window);
        // The device's own message is shown along with the refusal. It is read with a bound and
        // made valid UTF-8 first, because it comes from the network.
        prompt.showRefusal(
            refused, last ? QString::fromStdString(visibleText(toValidUtf8(
                                {last->message, qstrnlen(last->message, sizeof last->message)})))
                          : QString());
        // Closing the prompt gives up the change; the device has refused so far or was never
        // asked.
        if (prompt.exec() != QDialog::Accepted || windowGone()) return Outcome::Failed;
        last = assign(device, settings, prompt.takePassword(), followUpFor(before));
        if (!last) return Outcome::Stopped;
        refused = PasswordDialog::Refused::TypedPassword;
    }
    // The loop also ends on a code that is neither Ok nor a refusal, which is final just as it is
    // for the default password.
    if (last->code != ReplyResult::Ok) {
        ChangeVerifier::journalFailure(before, settings, last->code, via);
        showFailure(*last);
        return Outcome::Failed;
    }
    return Outcome::Succeeded;
}

DeviceActions::Impl::Outcome DeviceActions::Impl::verifyChange(const DeviceRecord& before,
                                                               const AddressSettings& settings,
                                                               const std::string& via,
                                                               SuccessReport successReport) {
    // The device's acceptance is only its own word: one search shows whether it took them.
    const auto verified = ChangeVerifier::verify(window, {{before, settings}}, via,
                                                 [this] { emit self.searchRestarted(); });
    // Without verdicts it is unknown whether the change took hold, so neither success nor failure
    // is reported.
    if (!verified || windowGone()) return Outcome::Stopped;
    // One change went in and the verdicts come back one per change, so the first is the one for
    // this device.
    const bool took = verified->verdicts.front().outcome == ChangeVerdict::Outcome::Verified;
    QString report = ChangeVerifier::verdictText(verified->verdicts.front(), settings);
    if (!verified->journalProblem.isEmpty())
        report += u'\n' + ChangeVerifier::tr("The change was not recorded in the history: %1")
                              .arg(verified->journalProblem);
    // Silent holds back only the plain success: a verified change with its journal line written
    // shows nothing, while a failed check or a journal problem is reported for Configure as well.
    if (!took || successReport == SuccessReport::Shown || !verified->journalProblem.isEmpty())
        show(report);
    // A journal problem does not turn a verified change into a failure.
    return took ? Outcome::Succeeded : Outcome::Failed;
}

std::optional<AssignmentResult> DeviceActions::Impl::assign(const DeviceRecord& device,
                                                            const AddressSettings& settings,
                                                            std::string password,
                                                            std::uint8_t followUp) {
    const QString mac = macQString(device.mac);
    // Shared with the thread, which can run on after a cancel has brought this function back. A
    // local object would be gone by then.
    auto result = std::make_shared<AssignmentResult>();
    auto describe = [mac](const WaitTicket::Status& status) {
        if (status.step == AwaitingReply)
            return DeviceActions::tr(
                       "Waiting for device %1 to confirm its new settings.\nThe request went "
                       "to %2, UDP port %3.")
                .arg(mac, QString::fromLatin1(kDiscoveryGroup))
                .arg(kDiscoveryPort);
        return DeviceActions::tr(
                   "Waiting for the device search under way to end before the new settings "
                   "go to device %1.")
            .arg(mac);
    };
    // The lambda takes its own copy of the password and is mutable because runAssignment
    // overwrites that copy when it is done.
    const WaitEnd end = BackgroundWait::run(
        window, describe, [result, settings, password, followUp](WaitTicket& ticket) mutable {
            runAssignment(ticket, settings, password, followUp, *result);
        });
    // Wipes the copy passed in as a parameter; the thread's copy is wiped by the thread.
    std::fill(password.begin(), password.end(), '\0');

    // The result is read in this case only. After a cancel the thread may still be writing to it.
    if (end.kind == WaitEnd::Kind::Finished) return *result;
    // A cancel before the commit needs no message, because nothing was sent. After it the request
    // may have arrived, so the user is told that the outcome is open.
    if (end.kind == WaitEnd::Kind::Cancelled && end.committed && !windowGone())
        show(DeviceActions::tr("The new settings were sent to device %1, but the wait for its "
                               "answer was cancelled: whether the device took them is not "
                               "known.")
                 .arg(mac));
    return std::nullopt;
}

namespace {

// What the probe's wait shows, step by step.
std::function<QString(const WaitTicket::Status&)> probeDescription(const QString& mac,
                                                                   const QString& where) {
    // Captures both texts by value, as the function is called after probeDescription has returned.
    // The last text serves the Probing step.
    return [mac, where](const WaitTicket::Status& status) {
        if (status.step == Settling)
            return DeviceActions::tr("Giving device %1 time to move to %2.").arg(mac, where);
        if (status.step == RestartingSearch)
            return DeviceActions::tr(
                       "Device %1 answers at %2. Waiting for the device search under way to end "
                       "before searching again.")
                .arg(mac, where);
        return DeviceActions::tr("Waiting for device %1 to answer at %2, TCP port %3.")
            .arg(mac, where)
            .arg(kDeviceWebPort);
    };
}

}  // namespace

DeviceActions::Impl::ProbeOutcome DeviceActions::Impl::probe(const DeviceRecord& device,
                                                             std::uint32_t address, bool settle,
                                                             bool restartSearch) {
    // Ends before any wait is started, with the same first sentence as a probe that got no answer.
    if (address == 0) {
        // 0.0.0.0 names no device; a connection to it would reach a server of this host.
        show(DeviceActions::tr("The device is not responding.") + u'\n' +
             DeviceActions::tr("Its address 0.0.0.0 names no device, so it was not tried."));
        return ProbeOutcome::NotAnswered;
    }
    const QString mac = macQString(device.mac);
    const QString where = ipv4QString(address);
    // From the adapter the device answered on; 0: the chosen one.
    const std::uint32_t via = searchAdapterAddress(device.answeredOn).value_or(0);
    // Held by the thread as well, for the same reason as in assign().
    auto result = std::make_shared<ProbeResult>();
    const auto describe = probeDescription(mac, where);
    // Zero skips the Settling step entirely.
    const auto pause = settle ? engineTimings().settlePause : 0ms;
    const WaitEnd end = BackgroundWait::run(
        window, describe, [result, address, via, pause, restartSearch](WaitTicket& ticket) {
            if (pause > 0ms) {
                ticket.setStep(Settling, Clock::now() + pause);
                if (!ticket.pause(pause)) return;
            }
            // Taken after the settle pause, so that the seconds in the failure message count only
            // the time spent trying to connect.
            const auto started = Clock::now();
            ticket.setStep(Probing, started + engineTimings().probeDeadline);
            result->answered = Pinger::rawPing(address, ticket.cancelFlag(), via);
            result->waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            // The list is cleared only for an answer, when a new search was asked for and no
            // cancel came first. The commit has to precede clearDeviceList(), because the UI side
            // announces the restarted search from the committed mark.
            if (!result->answered || !restartSearch || !ticket.commit()) return;
            ticket.setStep(RestartingSearch, std::nullopt);
            clearDeviceList();
        });

    // Committed: the list is being emptied for a new search, even when Cancel came after.
    if (end.committed) emit self.searchRestarted();
    if (end.kind != WaitEnd::Kind::Finished || windowGone()) return ProbeOutcome::Stopped;
    if (result->answered) return ProbeOutcome::Answered;
    // Rounded to the nearest second: 2600 ms is shown as 3 s, and 400 ms as 0 s.
    const auto seconds = std::chrono::round<std::chrono::seconds>(result->waited);
    show(DeviceActions::tr("The device is not responding.") + u'\n' +
         DeviceActions::tr("No connection to %1, TCP port %2, in %3 s of trying.")
             .arg(where)
             .arg(kDeviceWebPort)
             .arg(seconds.count()));
    return ProbeOutcome::NotAnswered;
}

// The callback puts the address into its message so that the user can type it into a browser by
// hand, followed by the reason it was given.
void DeviceActions::Impl::openPages(std::uint32_t address) {
    const QString url = QStringLiteral("http://") + ipv4QString(address);
    BrowserOpener::open(url, &self, [this, url](const QString& what) {
        show(DeviceActions::tr("Configuring the properties requires a web browser. A browser "
                               "could not be found. If you do have a browser you can enter the "
                               "following address yourself to configure the device: %1.")
                 .arg(url) +
             QStringLiteral("\n\n") + what);
    });
}

void DeviceActions::Impl::showFailure(const AssignmentResult& result) {
    // A refusal never ends here: the password prompt is asked again.
    const int code = result.code;
    // The order of the cases matters. Conflicting answers come first and name both senders, a lost
    // adapter comes next, and only what remains gets the advice about firmware.
    if (code == ReplyResult::Conflict)
        show(DeviceActions::tr("Failed to set IP address. Error code: %1").arg(code) + u'\n' +
             DeviceActions::tr("conflicting answers from %1 and %2: the device may not have "
                               "taken the settings")
                 .arg(ipv4QString(result.conflict.first), ipv4QString(result.conflict.second)));
    else if (result.lost.loss != AdapterLoss::None)
        // No firmware advice: the request never had its chance.
        show(DeviceActions::tr("Failed to set IP address. Error code: %1").arg(code) + u'\n' +
             adapterLossSentence(result.lost, LostDuring::AddressChange));
    else
        show(DeviceActions::tr("Failed to set IP address.\n\nThe device may not support remote "
                               "ip setting.  Upgrade firmware and try again.\n\nError code: %1")
                 .arg(code));
}

}  // namespace zelk
