/*
 * Runs the address conflict check through BackgroundWait and asks the user whether to send in
 * spite of what it found. confirm() does both steps for one address, while confirmMany() only
 * asks, about conflicts that were found beforehand. Cancel is the default answer, and a check that
 * did not finish counts as a no.
 */
#include "ui/address_conflict_check.h"

#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "protocol/address_text.h"
#include "protocol/device_record.h"
#include "ui/address_strings.h"
#include "ui/background_wait.h"
#include "ui/product_info.h"

namespace zelk {
namespace {}  // namespace

QString AddressConflictCheck::warningText(const AddressConflict& conflict) {
    return tr("Another host on the network, with MAC %1, already answers at %2.")
        .arg(macQString(conflict.holder), ipv4QString(conflict.ip));
}

std::optional<std::vector<AddressConflict>> AddressConflictCheck::find(
    QWidget* owner, const std::vector<ConflictQuestion>& questions) {
    // Shared with the work's lambda, so the vector stays valid even if the work were to outlast
    // this call.
    auto found = std::make_shared<std::vector<AddressConflict>>();
    const QString first = questions.empty() ? QString() : ipv4QString(questions.front().ip);
    const int count = static_cast<int>(questions.size());
    auto describe = [first, count](const WaitTicket::Status&) {
        if (count == 1)
            return tr("Checking whether another host on the network already uses %1.").arg(first);
        return tr("Checking whether other hosts on the network already use the %n addresses.", "",
                  count);
    };
    const WaitEnd end =
        BackgroundWait::run(owner, describe, [found, questions](WaitTicket& ticket) {
            *found = findAddressConflicts(questions, ticket.cancelFlag());
        });
    // No value means that the check gave no answer, which callers must keep apart from an empty
    // vector, the answer that no conflict was found.
    if (end.kind != WaitEnd::Kind::Finished) return std::nullopt;
    return *found;
}

namespace {

bool ask(QWidget* owner, const QString& text) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromUtf8(kProductTitle));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::Warning);
    box.setText(text);
    QPushButton* send =
        box.addButton(AddressConflictCheck::tr("Send Anyway"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.exec();
    // With a custom button the return value of exec() is opaque, so the clicked button decides.
    // Esc and the close box count as Cancel and give false.
    return box.clickedButton() == send;
}

}  // namespace

bool AddressConflictCheck::confirm(QWidget* owner, const ConflictQuestion& question) {
    const auto conflicts = find(owner, {question});
    // An unfinished check stops the sending without a further question, while an empty result lets
    // it go ahead, also without one.
    if (!conflicts) return false;
    if (conflicts->empty()) return true;
    return ask(owner, warningText(conflicts->front()) + u'\n' +
                          tr("Two hosts with one address disturb each other. Send the settings "
                             "anyway?"));
}

// Expects at least one conflict: it asks in any case, and an empty list would leave the question
// with no host named above it.
bool AddressConflictCheck::confirmMany(QWidget* owner,
                                       const std::vector<AddressConflict>& conflicts) {
    QStringList lines;
    for (const AddressConflict& conflict : conflicts) lines << warningText(conflict);
    return ask(owner, lines.join(u'\n') + u'\n' +
                          tr("Two hosts with one address disturb each other. Send the settings "
                             "anyway?"));
}

}  // namespace zelk
