/*
 * Sends a bulk plan to its devices, shows each result as it comes, then verifies and reports what
 * was accepted. BulkAssignment::run fills a BulkState and hands it to a detached thread running
 * sendAll, while followSends polls the same state from a nested event loop and redraws
 * ProgressWindow. Once the thread sets done, run takes a last copy of the rows, and everything
 * after that works on this copy without the lock. verifyAccepted turns accepted rows into verified
 * or unverified ones and journals the failures, showResults switches the window to its summary,
 * and offerResults serves the buttons until the window is closed.
 */
#include "ui/bulk_assignment.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "export/device_text.h"
#include "files/whole_file_write.h"
#include "journal/change_journal.h"
#include "protocol/address_text.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"
#include "ui/address_strings.h"
#include "ui/change_verifier.h"
#include "ui/message_box.h"
#include "ui/product_info.h"

namespace zelk {
namespace {

using Clock = std::chrono::steady_clock;
using Outcome = BulkRow::Outcome;

// The order has to match the header labels and the cells array in showRows. Columns comes last so
// that its value is the number of columns.
enum Column { MacColumn, LabelColumn, NameColumn, NewColumn, ResultColumn, Columns };

// A name that fills the whole array has no terminating zero, so the length is bounded by the
// array's size. The result is made valid UTF-8 because it goes into QString cells and the CSV.
std::string nameOf(const DeviceRecord& device) {
    return toValidUtf8(std::string_view(device.name, strnlen(device.name, sizeof device.name)));
}

// What the UI thread and the sending thread share.
struct BulkState {
    // Guards rows and current. The two flags are atomic and read without it, and started is not
    // written after construction.
    std::mutex lock;
    std::vector<BulkRow> rows;
    // Index of the row sent last or being sent now. Rows that are not listed are skipped without
    // moving it.
    std::size_t current = 0;
    Clock::time_point started = Clock::now();
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

// The assignment's codes and the rows' outcomes, both ways; any other is a network error.
constexpr std::pair<int, Outcome> kCodeOutcomes[] = {
    {ReplyResult::Ok, Outcome::Accepted},       {ReplyResult::Refused, Outcome::Refused},
    {ReplyResult::NoReply, Outcome::NoAnswer},  {ReplyResult::BadReply, Outcome::BadReply},
    {ReplyResult::Conflict, Outcome::Conflict},
};

// Turns the code of assignAddress into a row outcome; a code missing from the table becomes
// NetworkError.
Outcome outcomeOf(int code) {
    for (const auto& [c, outcome] : kCodeOutcomes)
        if (c == code) return outcome;
    return Outcome::NetworkError;
}

// The way back, for the journal. It is meant for rows that were sent and failed: Waiting, Verified
// or another outcome outside the table would also come out as a network error.
int failureCode(Outcome outcome) {
    for (const auto& [code, o] : kCodeOutcomes)
        if (o == outcome) return code;
    return ReplyResult::NetworkError;
}

// One device after another; Cancel is looked at between them, so the current one ends.
void sendAll(const std::shared_ptr<BulkState>& state, std::string password) {
    // Read without the lock, which holds only because run fills rows completely before it starts
    // this thread and nobody resizes them later.
    const std::size_t count = state->rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        PlannedAssignment planned;
        {
            std::lock_guard lock(state->lock);
            // Leaving the scope by continue also releases the lock. The row keeps NotListed as its
            // final outcome.
            if (state->rows[i].outcome == Outcome::NotListed) continue;
            if (state->stop.load()) {
                // Marks this row and the rest as cancelled. Only waiting rows change, so a later
                // NotListed row keeps its own reason: Waiting, NotListed, Waiting becomes NotSent,
                // NotListed, NotSent.
                for (std::size_t j = i; j < count; ++j)
                    if (state->rows[j].outcome == Outcome::Waiting)
                        state->rows[j].outcome = Outcome::NotSent;
                break;
            }
            state->rows[i].outcome = Outcome::Sending;
            state->current = i;
            // A copy, so that the send below can use the plan without holding the lock.
            planned = state->rows[i].planned;
        }
        char message[kMessageBufferSize] = "";
        // Runs outside the lock. The UI thread takes that lock on every refresh, and would freeze
        // for as long as the device takes to answer.
        const int code =
            assignAddress(planned.settings, password.c_str(), message, followUpFor(planned.device));
        // Outcome and message are set under one lock, so a refresh can't show a refusal without
        // the device's text.
        std::lock_guard lock(state->lock);
        state->rows[i].outcome = outcomeOf(code);
        state->rows[i].message =
            toValidUtf8(std::string_view(message, strnlen(message, sizeof message)));
    }
    std::fill(password.begin(), password.end(), '\0');
    // Comes last: whoever sees done set finds every row in its final state, because no row is
    // written after it.
    state->done.store(true);
}

// The widgets are public because the functions below drive them: followSends while sending,
// showResults and offerResults afterwards. The class itself only lays them out and fills the
// table. It has no Q_OBJECT macro, so its texts are translated in the context of BulkAssignment.
class ProgressWindow : public QDialog {
  public:
    ProgressWindow(QWidget* owner, const BulkAssignment::LabelOf& labelOf, int count)
        : QDialog(owner), m_labelOf(labelOf) {
        setObjectName(QStringLiteral("bulkProgress"));
        setWindowTitle(BulkAssignment::tr("Set IP Addresses of %n Devices", "", count));
        m_status = new QLabel;
        // Shows the text literally; a QLabel would otherwise guess whether it is rich text, and
        // the summary can contain an error message from elsewhere.
        m_status->setTextFormat(Qt::PlainText);
        m_status->setAccessibleName(BulkAssignment::tr("Progress"));
        m_table = new QTableWidget(count, Columns);
        m_table->setAccessibleName(BulkAssignment::tr("Results"));
        m_table->setHorizontalHeaderLabels({BulkAssignment::tr("MAC Address"),
                                            BulkAssignment::tr("Label"), BulkAssignment::tr("Name"),
                                            BulkAssignment::tr("New Address"),
                                            BulkAssignment::tr("Result")});
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table->verticalHeader()->hide();
        m_table->setWordWrap(false);
        m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        m_table->horizontalHeader()->setStretchLastSection(true);
        // Sized from the font, about 100 average characters by 12 lines, so that it follows the
        // user's font size.
        m_table->setMinimumSize(fontMetrics().averageCharWidth() * 100,
                                fontMetrics().height() * 12);
        m_cancel = new QPushButton(BulkAssignment::tr("&Cancel After This Device"));
        m_copy = new QPushButton(BulkAssignment::tr("C&opy"));
        m_save = new QPushButton(BulkAssignment::tr("&Save..."));
        m_close = new QPushButton(BulkAssignment::tr("C&lose"));
        // These act on finished results, so they stay hidden until showResults swaps them in for
        // Cancel.
        for (QPushButton* b : {m_copy, m_save, m_close}) b->hide();
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        for (QPushButton* b : {m_cancel, m_copy, m_save, m_close}) buttons->addWidget(b);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_status);
        layout->addWidget(m_table, 1);
        layout->addLayout(buttons);
        // The main window stays usable (and can be closed) meanwhile.
        setWindowModality(Qt::NonModal);
    }

    // Expects no more rows than the table was created with; both numbers come from the size of the
    // plan. Called on every refresh, so it updates cells in place.
    void showRows(const std::vector<BulkRow>& rows) {
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const BulkRow& row = rows[r];
            const MacAddress& mac = row.planned.settings.mac;
            // In the order of Column. An empty labelOf is allowed and leaves the label blank,
            // where calling it would throw.
            const QString cells[Columns] = {macQString(mac), m_labelOf ? m_labelOf(mac) : QString(),
                                            QString::fromStdString(nameOf(row.planned.device)),
                                            ipv4QString(row.planned.settings.ip),
                                            BulkAssignment::outcomeText(row)};
            for (int c = 0; c < Columns; ++c) {
                QTableWidgetItem* item = m_table->item(r, c);
                // The first call creates the items, and the table then owns them. tableText relies
                // on each cell having one.
                if (!item) m_table->setItem(r, c, item = new QTableWidgetItem);
                // Most cells stay the same between two refreshes; setting only changed texts
                // spares the table needless updates ten times a second.
                if (item->text() != cells[c]) item->setText(cells[c]);
            }
        }
    }

    QLabel* m_status;
    QTableWidget* m_table;
    QPushButton* m_cancel;
    QPushButton* m_copy;
    QPushButton* m_save;
    QPushButton* m_close;

  private:
    BulkAssignment::LabelOf m_labelOf;
};

// Returns a copy made under the lock, so the caller can read and change it freely.
std::vector<BulkRow> rowsOf(BulkState& state) {
    std::lock_guard lock(state.lock);
    return state.rows;
}

// Needs at least one row, because current is used as an index even before the first send. The rows
// and current should come from the same locked copy, as in followSends, so that the MAC address
// fits the number.
QString progressText(const std::vector<BulkRow>& rows, std::size_t current, int count,
                     const BulkState& state) {
    std::size_t finished = 0;
    for (const BulkRow& row : rows)
        finished += row.outcome != Outcome::Waiting && row.outcome != Outcome::Sending;
    QString status = BulkAssignment::tr("Device %1 of %2: %3")
                         .arg(current + 1)
                         .arg(count)
                         .arg(macQString(rows[current].planned.settings.mac));
    // Without a finished row there is no average to divide by, and with all of them finished
    // nothing is left to estimate.
    if (finished > 0 && finished < rows.size()) {
        const double perDevice =
            std::chrono::duration<double>(Clock::now() - state.started).count() / finished;
        // Average time so far times the rows left, rounded to whole seconds. With 3 of 10 rows
        // finished after 6.6 s, that is 2.2 s each, 15.4 s for the other 7, shown as 15.
        status += u'\n' + BulkAssignment::tr("About %1 s left.")
                              .arg(static_cast<int>(perDevice * (rows.size() - finished) + 0.5));
    }
    if (state.stop.load()) status += u'\n' + BulkAssignment::tr("Stopping after this device...");
    return status;
}

// Shows each device's result as it comes, until the last is sent (or the program closes).
void followSends(ProgressWindow& window, BulkState& state, int count) {
    QEventLoop loop;
    auto refresh = [&] {
        std::vector<BulkRow> rows;
        std::size_t current = 0;
        {
            // Held only for the copy. Updating the widgets under it would make the sending thread
            // wait for the UI.
            std::lock_guard lock(state.lock);
            rows = state.rows;
            current = state.current;
        }
        window.showRows(rows);
        window.m_status->setText(progressText(rows, current, count, state));
        if (state.done.load()) loop.quit();
    };
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &loop, refresh);
    // With loop as the context object, this connection and the timer's end when loop is destroyed
    // on return, so the lambdas don't outlive the locals they capture by reference.
    QObject::connect(window.m_cancel, &QPushButton::clicked, &loop, [&] {
        state.stop.store(true);
        window.m_cancel->setEnabled(false);
        // Shows the stopping notice at once, not at the next tick.
        refresh();
    });
    window.show();
    tick.start();
    refresh();
    // A quit sent by the refresh above, before exec, would be lost, so the loop must not be
    // entered once done is set. If done comes just after this check, the next tick ends the loop.
    if (!state.done.load()) loop.exec();
    tick.stop();
}

// One search for every accepted change; the others are journalled as they ended. Returns
// why the history could not be written, if so.
QString verifyAccepted(ProgressWindow& window, std::vector<BulkRow>& rows,
                       const std::function<void()>& searchStarted) {
    std::vector<AcceptedChange> accepted;
    // Maps each accepted change back to its row, since verdicts come back in the order of
    // accepted. For Accepted, Refused, Accepted it holds 0 and 2, so verdict 1 belongs to row 2.
    std::vector<std::size_t> acceptedRows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const BulkRow& row = rows[r];
        if (row.outcome == Outcome::Accepted) {
            accepted.push_back({row.planned.device, row.planned.settings});
            acceptedRows.push_back(r);
        } else if (row.outcome != Outcome::NotSent && row.outcome != Outcome::NotListed) {
            // Rows that were never sent are left out: nothing was asked of those devices, so there
            // is no change to record.
            ChangeVerifier::journalFailure(row.planned.device, row.planned.settings,
                                           failureCode(row.outcome), "window bulk");
        }
    }
    // Nothing to verify, so the user is spared the settling pause and the search.
    if (accepted.empty()) return {};
    window.m_cancel->hide();
    const auto verified = ChangeVerifier::verify(&window, accepted, "window bulk", searchStarted);
    // The wait was cancelled or didn't finish. The rows stay Accepted, which reads as not yet
    // verified.
    if (!verified) return {};
    for (std::size_t k = 0; k < acceptedRows.size(); ++k) {
        BulkRow& row = rows[acceptedRows[k]];
        const ChangeVerdict& verdict = verified->verdicts[k];
        // A device that answers otherwise and one that doesn't answer both become Unverified;
        // outcomeText tells them apart by whether seen is empty.
        row.outcome = verdict.outcome == ChangeVerdict::Outcome::Verified ? Outcome::Verified
                                                                          : Outcome::Unverified;
        row.seen = seenText(verdict, row.planned.settings);
    }
    return verified->journalProblem;
}

void showResults(ProgressWindow& window, const std::vector<BulkRow>& rows, int count,
                 const QString& journalProblem) {
    window.showRows(rows);
    int verifiedCount = 0;
    // Adds 1 for each verified row. The total named beside it is the whole plan, including rows
    // that were refused or never sent.
    for (const BulkRow& row : rows) verifiedCount += row.outcome == Outcome::Verified;
    QString summary = BulkAssignment::tr("%1 of %n devices took their new settings.", "", count)
                          .arg(verifiedCount);
    if (!journalProblem.isEmpty())
        summary += u'\n' + BulkAssignment::tr("The changes were not recorded in the history: %1")
                               .arg(journalProblem);
    window.m_status->setText(summary);
    window.m_cancel->hide();
    for (QPushButton* b : {window.m_copy, window.m_save, window.m_close}) b->show();
    window.m_close->setDefault(true);
}

// Tab-separated under the headings, one row a line, as the main window copies.
QString tableText(const QTableWidget& table) {
    QString text;
    // Row -1 stands for the headings, so they pass through the same joining code as the data.
    for (int r = -1; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < Columns; ++c) {
            const QString cell =
                r < 0 ? table.horizontalHeaderItem(c)->text() : table.item(r, c)->text();
            // A tab or line break inside a cell would shift the columns or split the row when
            // pasted.
            cells << QString(cell).replace(u'\t', u' ').replace(u'\n', u' ');
        }
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

// Copy, Save and Close, until the user closes the window.
void offerResults(ProgressWindow& window, const std::vector<BulkRow>& rows,
                  const BulkAssignment::LabelOf& labelOf, QEventLoop& loop) {
    QObject::connect(window.m_copy, &QPushButton::clicked, &window,
                     [&] { QApplication::clipboard()->setText(tableText(*window.m_table)); });
    QObject::connect(window.m_save, &QPushButton::clicked, &window, [&] {
        const QString path = QFileDialog::getSaveFileName(
            &window, BulkAssignment::tr("Save Results"), QStringLiteral("results.csv"),
            BulkAssignment::tr("CSV files (*.csv)"));
        // Empty when the user cancelled the file dialog.
        if (path.isEmpty()) return;
        const std::string text = BulkAssignment::resultsCsv(rows, labelOf);
        std::string failure;
        if (!replaceUserFile(QFile::encodeName(path).toStdString(), text, failure))
            showProductMessage(&window, BulkAssignment::tr("%1 could not be written: %2")
                                            .arg(path, QString::fromLocal8Bit(failure.c_str())));
    });
    QObject::connect(window.m_close, &QPushButton::clicked, &loop, &QEventLoop::quit);
    // Escape and the title bar's close button reject the dialog without touching the Close button;
    // without this the loop would go on with no window to end it.
    QObject::connect(&window, &QDialog::rejected, &loop, &QEventLoop::quit);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new outcome lacks a text. The return
// after it covers values outside the enum.
QString BulkAssignment::outcomeText(const BulkRow& row) {
    switch (row.outcome) {
        case Outcome::Waiting:
            return tr("waiting");
        case Outcome::Sending:
            return tr("sending...");
        case Outcome::Accepted:
            return tr("accepted, not yet verified");
        case Outcome::Verified:
            return tr("verified: answers at %1").arg(ipv4QString(row.planned.settings.ip));
        case Outcome::Unverified:
            return row.seen.empty() ? tr("unverified: accepted, but does not answer any more")
                                    : tr("unverified: accepted, but answers with %1")
                                          .arg(QString::fromStdString(row.seen));
        case Outcome::Refused:
            return row.message.empty()
                       ? tr("refused")
                       : tr("refused: %1").arg(QString::fromStdString(visibleText(row.message)));
        case Outcome::NoAnswer:
            return tr("no answer");
        case Outcome::BadReply:
            return tr("unreadable answer");
        case Outcome::Conflict:
            return tr("conflicting answers");
        case Outcome::NetworkError:
            return tr("network error");
        case Outcome::NotListed:
            return tr("not sent: no listed device has this MAC address");
        case Outcome::NotSent:
            return tr("not sent (cancelled)");
    }
    return {};
}

std::string BulkAssignment::resultsCsv(const std::vector<BulkRow>& rows, const LabelOf& labelOf) {
    std::string text = "mac,label,name,ip,result,message\r\n";
    for (const BulkRow& row : rows) {
        const MacAddress& mac = row.planned.settings.mac;
        const std::string label = labelOf ? labelOf(mac).toStdString() : std::string();
        // Indexed by the outcome's number, so the order must follow BulkRow::Outcome exactly and a
        // new outcome needs its name at the same position. NotListed, for example, is 10 and gives
        // "not-found". The names are not translated, so saved files read the same in every
        // language.
        static constexpr const char* kNames[] = {
            "waiting",   "sending",   "accepted", "verified",      "unverified", "refused",
            "no-answer", "bad-reply", "conflict", "network-error", "not-found",  "not-sent"};
        // The label, name and message are free text and go through csvField; the MAC address, IP
        // address and result name have fixed forms without commas. For unverified rows the last
        // field holds what the search saw.
        text += macQString(mac).toStdString() + ',' + csvField(label) + ',' +
                csvField(nameOf(row.planned.device)) + ',' +
                ipv4QString(row.planned.settings.ip).toStdString() + ',' +
                kNames[static_cast<int>(row.outcome)] + ',' +
                csvField(row.outcome == Outcome::Unverified ? row.seen : row.message) + "\r\n";
    }
    return text;
}

// Blocks its caller until the end but keeps handling events through nested loops, so other UI code
// can run meanwhile. The plan must not be empty, as progressText needs a row to name.
std::vector<BulkRow> BulkAssignment::run(QWidget* owner, const std::vector<PlannedAssignment>& plan,
                                         const std::string& password, const LabelOf& labelOf,
                                         const std::function<void()>& searchStarted) {
    // Shared with the sending thread, which may outlive this call when the program closes; its own
    // reference keeps the state valid until it ends.
    auto state = std::make_shared<BulkState>();
    for (const PlannedAssignment& p : plan)
        state->rows.push_back({p, p.listed ? Outcome::Waiting : Outcome::NotListed, {}, {}});
    const int count = static_cast<int>(plan.size());
    std::thread(sendAll, state, password).detach();

    ProgressWindow window(owner, labelOf, count);
    followSends(window, *state, count);
    // Copied again because the last refresh read the rows before it looked at done, and could have
    // missed the final result.
    std::vector<BulkRow> rows = rowsOf(*state);
    if (!state->done.load()) return rows;  // the program is closing
    window.showRows(rows);
    const QString journalProblem = verifyAccepted(window, rows, searchStarted);
    showResults(window, rows, count, journalProblem);
    QEventLoop loop;
    offerResults(window, rows, labelOf, loop);
    loop.exec();
    return rows;
}

}  // namespace zelk
