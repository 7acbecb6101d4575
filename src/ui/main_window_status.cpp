// The main window's status line: the counts, the adapter in use and how to change it
// (main_window.h).
#include <QHeaderView>
#include <QTableView>

#include "net/adapter_set.h"
#include "net/discovery_options.h"
#include "net/discovery_worker.h"
#include "net/local_adapters.h"
#include "ui/adapter_dialog.h"
#include "ui/adapter_loss_texts.h"
#include "ui/adapter_names.h"
#include "ui/discovery_bridge.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/product_info.h"

namespace zelk {

// Recomputes the counts from the model, the filter and the marks, so it has to be called after the
// rows have changed, not before. What a pass reported stays in m_status between calls.
void MainWindow::updateStatus() {
    // A placeholder is itself a row; counted like the others, it would pass for one device.
    const bool placeholder = m_model->placeholder() != DeviceTableModel::Placeholder::None;
    m_status.listed = placeholder ? 0 : m_model->rowCount();
    m_status.shown = placeholder ? 0 : m_filter->rowCount();
    m_status.filtering = m_filter->isFiltering() && !placeholder;
    m_status.compared = m_marks.compared();
    m_status.newDevices = m_marks.newCount();
    m_status.notAnswering = m_marks.notAnsweringCount();
    m_status.searching = m_model->refreshing();
    // The hint belongs to the "No devices found." row; a new search takes it away.
    const bool searching = m_model->placeholder() == DeviceTableModel::Placeholder::Searching;
    // Only the copy is narrowed, so m_status keeps the pass's own answer for later updates. A pass
    // that found nothing while remembered devices are listed shows no hint, as there is no
    // placeholder.
    DiscoveryStatus shown = m_status;
    shown.nothingFound = m_status.nothingFound && !searching && placeholder;
    m_statusLine->showStatus(shown);
}

// Only fills m_status and sets the column; showPassResult calls updateStatus afterwards to show
// it. It runs for each pass, even one whose rows are not shown.
void MainWindow::showAdaptersOfPass(const PassResult& result) {
    const DiscoveryPassStats& stats = result.stats;
    m_status.lostAdapters = lostAdapterSentences(stats);
    m_status.perAdapter.clear();
    QStringList names;
    for (const AdapterPassStats& adapter : stats.adapters) {
        // An adapter without a name is left out of the names and the counts alike, so it does not
        // help to bring up the Adapter column.
        if (adapter.name.empty()) continue;
        names << QString::fromLocal8Bit(adapter.name.c_str());
        m_status.perAdapter.emplace_back(names.back(), adapter.stored);
    }
    m_status.adapter =
        searchingAllAdapters()
            ? (names.isEmpty() ? tr("all adapters (none usable: the system's choice)")
                               : tr("all adapters (%1)").arg(names.join(u", ")))
            : adapterInUseText(getChosenAdapter());
    // Zero stands for a pass that was not cut short. The cast drops fractions: a bound of 2500 ms
    // would be given as 2.
    m_status.stoppedAtBoundSeconds =
        stats.endedByDeadline
            ? static_cast<int>(
                  std::chrono::duration_cast<std::chrono::seconds>(passBound()).count())
            : 0;
    m_status.replyPortNotBound = result.replyPortFailure ? result.replyPortFailure->port : 0;
    // One named adapter needs no column, since each row would say the same; two or more do.
    showAdapterColumn(m_status.perAdapter.size() > 1);
}

// The Adapter column, when a search went out through more than one adapter.
void MainWindow::showAdapterColumn(bool adapterColumn) {
    // Without a change nothing is resized, so widths the user has set survive the passes that
    // follow.
    if (adapterColumn != m_model->adapterColumnShown()) {
        m_model->setAdapterColumnShown(adapterColumn);
        if (adapterColumn) {
            // The column before it stretched as the last one; both start at their widths.
            QHeaderView* header = m_view->horizontalHeader();
            for (int column :
                 {DeviceTableModel::kAdapterColumn - 1, DeviceTableModel::kAdapterColumn})
                header->resizeSection(column, firstColumnWidth(column));
            widenToShowColumns();
        }
    }
}

void MainWindow::showAdapterChangeFailure(const AdapterChangeFailure& failure) {
    // Zero is turned into no value, the counterpart of changeAdapter, which sends 0 when no
    // adapter is chosen.
    const auto requested = failure.requested ? std::optional(failure.requested) : std::nullopt;
    showMessage(
        this,
        adapterChangeFailureText(requested, QString::fromStdString(failure.failure.text).trimmed(),
                                 getChosenAdapter()),
        QString::fromUtf8(kProductTitle));
}

void MainWindow::changeAdapter() {
    if (!runAdapterDialog(this)) return;
    // The dialog returns only whether it was accepted; the choice itself is read back here. The
    // request goes out before refresh(), so that the new search finds it already made.
    requestAdapterChange(searchingAllAdapters() ? kAllAdapters : getChosenAdapter().value_or(0));
    refresh();
}

}  // namespace zelk
