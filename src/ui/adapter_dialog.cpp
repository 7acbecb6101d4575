#include "ui/adapter_dialog.h"

#include <arpa/inet.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <cstdint>

#include "net/local_adapters.h"
#include "protocol/device_record.h"
#include "ui/adapter_names.h"
#include "ui/message_box.h"
#include "ui/program_settings.h"
#include "ui/setting_texts.h"

namespace zelk {
namespace {

constexpr int kTextMinimumChars = 40;
constexpr int kVisibleRows = 4;

}  // namespace

AdapterDialog::AdapterDialog(QWidget* parent) : QDialog(parent), m_list(new QListWidget) {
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
    const std::uint32_t stored = storedAdapter();
    int selected = 0;
    // One reading of the interfaces gives the addresses and their names alike.
    const std::vector<LocalAdapter> adapters = getLocalAdapters();
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const std::uint32_t value = adapters[i].hostOrder;
        auto* row = new QListWidgetItem(adapterListLabel(adapters[i]));
        row->setData(Qt::UserRole, value);
        m_list->addItem(row);
        // Unsorted, so row i holds address i; the last of equal addresses wins.
        if (value == stored) selected = static_cast<int>(i);
    }
    m_list->setCurrentRow(selected);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &AdapterDialog::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &AdapterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    m_list->setFocus();
}

void AdapterDialog::accept() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        const auto value = selected.first()->data(Qt::UserRole).value<std::uint32_t>();
        setChosenAdapter(value);
        m_storeError.clear();
        if (!storeAdapter(value, &m_storeError) && m_storeError.isEmpty())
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

}  // namespace zelk
