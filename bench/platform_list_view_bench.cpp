/*
 * Times how long a report-style list takes to be emptied, refilled, sorted and reselected with
 * 10,000 rows, once on its own and once with painting included. Both benchmarks use the same
 * dialog, built on first use, and each makes its own rows before its timed loop. The application
 * object must exist before either runs, since the dialog is made of widgets.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

using namespace zelk;

constexpr int kListId = 1004;
const ControlTemplate kControls[] = {
    {kListId, ControlKind::ListView, nullptr, 7, 7, 423, 159,
     style::Border | style::TabStop | style::LvsReport | style::LvsSingleSel |
         style::LvsShowSelAlways | style::LvsSortAscending},
};

struct Row {
    std::string ip, mac, name, model;
};

class ListDlg : public CDialog {
  public:
    ListDlg() : CDialog(500) {}
    CListCtrl m_list;
    int lookups = 0;

  protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kListId, m_list); }
    // What the main window does on every row change: look for the selected row.
    void OnItemChanged(NMHDR*, LRESULT*) {
        ++lookups;
        benchmark::DoNotOptimize(m_list.GetNextItem(-1, LVNI_SELECTED));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, kListId, &ListDlg::OnItemChanged)
END_MESSAGE_MAP()

int compareRows(LPARAM a, LPARAM b, LPARAM) {
    const auto* x = reinterpret_cast<const Row*>(a);
    const auto* y = reinterpret_cast<const Row*>(b);
    if (!x || !y) return 0;
    return x->mac < y->mac ? -1 : x->mac > y->mac ? 1 : 0;
}

std::vector<Row> makeRows(int count) {
    std::vector<Row> rows;
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;  // devices arrive in no order
        unsigned v = seed >> 8;
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:5A:%02X:%02X:%02X:%02X", (v >> 16) & 255, (v >> 8) & 255,
                      v & 255, i & 255);
        rows.push_back({"10." + std::to_string((v >> 16) & 255) + "." +
                            std::to_string((v >> 8) & 255) + "." + std::to_string(v & 255),
                        mac, "device " + std::to_string(i), "ZN-100"});
    }
    return rows;
}

void rebuild(ListDlg& dlg, const std::vector<Row>& rows) {
    CListCtrl& list = dlg.m_list;
    list.SetRedraw(false);
    list.DeleteAllItems();
    for (const Row& r : rows) {
        // With the ascending sort style the row may land elsewhere than 0, so the texts and data
        // go to the index returned.
        int at = list.InsertItem(0, r.ip.c_str(), 0);
        list.SetItemText(at, 1, r.mac.c_str());
        list.SetItemText(at, 2, r.name.c_str());
        list.SetItemText(at, 3, r.model.c_str());
        // The item holds a bare pointer into rows, which compareRows casts back, so the vector
        // must stay alive and unmoved while the list sorts.
        list.SetItemData(at, reinterpret_cast<DWORD_PTR>(&r));
    }
    list.SortItems(compareRows, 0);
    // Comes after the sort, so that the selection falls on the row with the lowest MAC.
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetRedraw(true);
}

ListDlg& dialog() {
    // Built once and not deleted. The template has to be registered before Create asks for 500,
    // and the columns go in after Create, once there is a control to hold them.
    static ListDlg* dlg = [] {
        registerDialogTemplate({500, "Rows", 437, 262, "MS Sans Serif", 8,
                                dialogStyle::Caption | dialogStyle::Visible, kControls});
        auto* d = new ListDlg;
        d->Create(500);
        d->m_list.InsertColumn(0, "IP Address", LVCFMT_LEFT, 150);
        d->m_list.InsertColumn(1, "MAC Address", LVCFMT_LEFT, 130);
        d->m_list.InsertColumn(2, "Name", LVCFMT_LEFT, 150);
        d->m_list.InsertColumn(3, "Product", LVCFMT_LEFT, 201);
        return d;
    }();
    return *dlg;
}

void BM_RebuildRows(benchmark::State& state) {
    ListDlg& dlg = dialog();
    const auto rows = makeRows(static_cast<int>(state.range(0)));
    for (auto _ : state) rebuild(dlg, rows);
    state.counters["rows"] = static_cast<double>(dlg.m_list.GetItemCount());
}
BENCHMARK(BM_RebuildRows)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RebuildRowsAndPaint(benchmark::State& state) {
    ListDlg& dlg = dialog();
    const auto rows = makeRows(static_cast<int>(state.range(0)));
    auto* view = static_cast<QTreeView*>(dlg.m_list.GetSafeWidget());
    for (auto _ : state) {
        rebuild(dlg, rows);
        // Paints at once, within the timed loop, where update() would only queue the painting.
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RebuildRowsAndPaint)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which reads the variable; the 0 keeps a platform that is already
    // set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
