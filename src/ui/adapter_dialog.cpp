/*
 * Builds the adapter list from one reading of the interfaces, lets the user pick a row, and turns
 * that row into both the running choice and the stored one. Each row carries its host-order
 * address as user data, with kAllAdapters on the first, so accept() never has to parse a label. At
 * start a stored choice can bypass the dialog; otherwise runAdapterDialog runs it and reports a
 * failed store once it has closed.
 */
#include "ui/adapter_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <cstdint>

#include "net/adapter_set.h"
#include "net/local_adapters.h"
#include "ui/adapter_names.h"
#include "ui/adapter_settings.h"
#include "ui/message_box.h"
#include "ui/setting_texts.h"

namespace zelk {
namespace {

constexpr int kTextMinimumChars = 40;
constexpr int kVisibleRows = 4;

// Loopback and None give an empty text: the list leaves loopback interfaces out, and a usable row
// gets no suffix.
QString problemText(AdapterProblem problem) {
    switch (problem) {
        case AdapterProblem::Down:
            return AdapterDialog::tr("down");
        case AdapterProblem::NoCarrier:
            return AdapterDialog::tr("no carrier");
        case AdapterProblem::NoMulticast:
            return AdapterDialog::tr("no multicast");
        case AdapterProblem::Loopback:
        case AdapterProblem::None:
            break;
    }
    return {};
}

// Both sides of the comparison are in host order, as the stored address is.
bool isLocalAddress(std::uint32_t hostOrder) {
    for (const LocalAdapter& adapter : getLocalAdapters())
        if (adapter.hostOrder == hostOrder) return true;
    return false;
}

// Changes only the running choice. Storing is left to accept(), so a start that reuses the stored
// choice writes nothing.
void applyChoice(const StoredAdapterChoice& choice) {
    setChosenAdapter(choice.all ? kAllAdapters : choice.address);
}

}  // namespace

AdapterDialog::AdapterDialog(QWidget* parent)
    : QDialog(parent),
      m_list(new QListWidget),
      m_atEveryStart(new QCheckBox(tr("&Use this choice at every start without asking"))) {
    setWindowTitle(tr("Choose Adapter for Discovery"));
    auto* text = new QLabel(
        tr("Multiple network adapters have been found on your system. Choose the IP address "
           "of the adapter you would like to use for discovering Zelk devices. If you don't "
           "select an address one will be chosen automatically."));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setMinimumWidth(fontMetrics().averageCharWidth() * kTextMinimumChars);
    text->setBuddy(m_list);

    m_list->setAccessibleName(tr("Local IPv4 addresses"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumHeight(fontMetrics().height() * (kVisibleRows + 1));
    const StoredAdapterChoice stored = storedAdapterChoice();
    auto* all = new QListWidgetItem(tr("All adapters"));
    all->setData(Qt::UserRole, kAllAdapters);
    m_list->addItem(all);
    // Row 0, All adapters, stays preselected unless a usable row matches the stored address, so an
    // address that is gone or unusable falls back to it.
    int selected = 0;
    // One reading of the interfaces gives the addresses, their names and their state.
    for (const InterfaceState& state : readInterfaces()) {
        if (state.loopback) continue;
        const AdapterProblem problem = adapterProblem(state);
        QString label = adapterListLabel({state.hostOrder, state.name});
        if (problem != AdapterProblem::None)
            label = tr("%1 - not usable: %2").arg(label, problemText(problem));
        auto* row = new QListWidgetItem(label);
        row->setData(Qt::UserRole, state.hostOrder);
        m_list->addItem(row);
        // Without these two flags the row still shows its reason but cannot be selected, so
        // accept() never gets its address.
        if (problem != AdapterProblem::None)
            row->setFlags(row->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        // Unsorted, so the rows keep the system's order; the last of equal addresses wins.
        if (!stored.all && state.hostOrder == stored.address && problem == AdapterProblem::None)
            selected = m_list->count() - 1;
    }
    m_list->setCurrentRow(selected);
    m_atEveryStart->setChecked(stored.atEveryStart);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &AdapterDialog::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &AdapterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_atEveryStart);
    layout->addWidget(buttons);
    m_list->setFocus();
}

// Applies the choice to the running program before storing it, so it holds for this run even when
// the settings file does not take it. Without a selection nothing is applied or stored, yet the
// dialog still ends as accepted and runAdapterDialog returns true.
void AdapterDialog::accept() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        const auto value = selected.first()->data(Qt::UserRole).value<std::uint32_t>();
        StoredAdapterChoice choice;
        choice.all = value == kAllAdapters;
        choice.address = choice.all ? 0 : value;
        choice.atEveryStart = m_atEveryStart->isChecked();
        applyChoice(choice);
        m_storeError.clear();
        // A failure that brings no reason still needs some text, because runAdapterDialog takes an
        // empty storeError() for success.
        if (!storeAdapterChoice(choice, &m_storeError) && m_storeError.isEmpty())
            m_storeError = QStringLiteral("?");
    }
    QDialog::accept();
}

bool runAdapterDialog(QWidget* owner) {
    AdapterDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Told once the dialog is gone, so that the box stands over the window it concerns.
    if (!dialog.storeError().isEmpty())
        showProductMessage(owner, AdapterDialog::tr("The chosen adapter is used now, but it could "
                                                    "not be remembered in %1: %2")
                                      .arg(shownSettingsFilePath(), dialog.storeError()));
    return true;
}

void chooseAdapterAtStart(QWidget* owner) {
    const StoredAdapterChoice stored = storedAdapterChoice();
    // A stored address skips the dialog only while this host still has it; All adapters depends on
    // no address and needs no such check.
    if (stored.atEveryStart && (stored.all || isLocalAddress(stored.address))) {
        applyChoice(stored);
        return;
    }
    // The result is not needed: accept() has already applied a confirmed choice, and a cancelled
    // dialog leaves the chosen adapter as it was.
    runAdapterDialog(owner);
}

}  // namespace zelk
