/*
 * Plans new addresses for several devices and shows them in a table before they are applied. The
 * plan comes from the three fields or from a provisioning file; both ways fill m_plan and end in
 * showPlan(), which notes problems in each row and decides whether Apply is enabled. Editing a
 * field replaces a loaded file's plan. Apply only accepts the dialog; nothing here sends an
 * address to a device.
 */
#include "ui/bulk_assign_dialog.h"

#include <arpa/inet.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

#include "export/provision_file.h"
#include "files/whole_file_write.h"
#include "protocol/address_text.h"
#include "protocol/device_address_check.h"
#include "registry/device_lookup.h"
#include "ui/address_edit.h"
#include "ui/address_form.h"
#include "ui/address_strings.h"
#include "ui/message_box.h"
#include "ui/set_address_dialog.h"

namespace zelk {
namespace {

// The header labels and the cells in showPlan() are listed in this order, so a new column has to
// be added in all three places. Columns, the last value, is their count.
enum Column { MacColumn, LabelColumn, NameColumn, CurrentColumn, NewColumn, NotesColumn, Columns };

// strnlen stops at the array's size, so a name that fills it without a closing zero is still read
// within bounds. simplified() turns line breaks and runs of spaces into single spaces, which keeps
// the name on one table line.
QString nameOf(const DeviceRecord& device) {
    return QString::fromUtf8(device.name,
                             static_cast<int>(strnlen(device.name, sizeof device.name)))
        .simplified();
}

// The provisioning file is small; anything much larger is not one.
constexpr qint64 kMaxFileBytes = 4 << 20;

QTableWidget* previewTable(const QFontMetrics& metrics) {
    auto* preview = new QTableWidget(0, Columns);
    preview->setAccessibleName(BulkAssignDialog::tr("Preview"));
    preview->setHorizontalHeaderLabels(
        {BulkAssignDialog::tr("MAC Address"), BulkAssignDialog::tr("Label"),
         BulkAssignDialog::tr("Name"), BulkAssignDialog::tr("Current"), BulkAssignDialog::tr("New"),
         BulkAssignDialog::tr("Notes")});
    // Text edited in a cell would not reach m_plan, so the table is read-only.
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    preview->verticalHeader()->hide();
    preview->setWordWrap(false);
    preview->horizontalHeader()->setStretchLastSection(true);
    preview->setMinimumSize(metrics.averageCharWidth() * 110, metrics.height() * 12);
    return preview;
}

}  // namespace

BulkAssignDialog::BulkAssignDialog(std::vector<DeviceRecord> devices, DeviceSnapshot listed,
                                   LabelOf labelOf, QWidget* parent)
    : QDialog(parent),
      m_devices(std::move(devices)),
      m_listed(std::move(listed)),
      m_labelOf(std::move(labelOf)) {
    const int count = static_cast<int>(m_devices.size());
    setWindowTitle(tr("Set IP Addresses of %n Devices", "", count));
    auto* intro = new QLabel(
        tr("The devices get consecutive addresses from the first one on, in the order the list "
           "shows them, and the same subnet mask and default gateway."));
    intro->setWordWrap(true);

    // Read from m_devices because the parameter was moved from above. front() needs a device to be
    // there, hence the default record for an empty list.
    const DeviceRecord first = m_devices.empty() ? DeviceRecord{} : m_devices.front();
    m_ip = addressEdit(AddressField::Ip, tr("First IP address"), first.ip);
    m_mask = addressEdit(AddressField::Mask, tr("Subnet mask"), first.mask);
    m_gateway = addressEdit(AddressField::Gateway, tr("Default gateway"), first.gateway);
    QFormLayout* fields = addressForm({{tr("&First IP Address:"), m_ip},
                                       {tr("Subnet &Mask:"), m_mask},
                                       {tr("Default &Gateway:"), m_gateway}});

    m_source = new QLabel;
    // The label also shows a file's path, and a path with '<' in it must not be taken for markup.
    m_source->setTextFormat(Qt::PlainText);
    m_source->setWordWrap(true);
    m_preview = previewTable(fontMetrics());

    auto* buttons = new QDialogButtonBox;
    // An action button neither accepts nor rejects, so the dialog stays open after a file is
    // loaded or saved.
    auto* open = buttons->addButton(tr("&Open Provisioning File..."), QDialogButtonBox::ActionRole);
    auto* save =
        buttons->addButton(tr("&Save as Provisioning File..."), QDialogButtonBox::ActionRole);
    m_apply = buttons->addButton(tr("&Apply"), QDialogButtonBox::AcceptRole);
    m_apply->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(open, &QPushButton::clicked, this, &BulkAssignDialog::openFile);
    connect(save, &QPushButton::clicked, this, &BulkAssignDialog::saveFile);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The widgets were made without a parent; adding them to this layout makes them the dialog's
    // children, which are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addWidget(m_source);
    layout->addWidget(m_preview, 1);
    layout->addWidget(buttons);

    connect(m_ip, &AddressEdit::prefixTyped, m_mask, &AddressEdit::setAddress);
    for (AddressEdit* edit : {m_ip, m_mask, m_gateway})
        connect(edit, &QLineEdit::textChanged, this, &BulkAssignDialog::rebuildFromFields);
    // The fields got their addresses before textChanged was connected, so the first plan has to be
    // asked for here.
    rebuildFromFields();
    m_ip->setFocus(Qt::OtherFocusReason);
}

void BulkAssignDialog::rebuildFromFields() {
    // Typing in the fields goes back from a loaded file to the fields' plan.
    m_fromFile = false;
    // Cleared before the fields are read: if one of them holds no address, the plan stays empty,
    // the table loses its rows and Apply is disabled.
    m_plan.clear();
    const auto ip = m_ip->address();
    const auto mask = m_mask->address();
    const auto gateway = m_gateway->address();
    if (ip && mask && gateway) {
        const std::uint64_t firstHost = ntohl(*ip);
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            PlannedAssignment planned{m_devices[i], true, {}};
            const std::uint64_t host = firstHost + i;
            // Past 255.255.255.255 there is no address left: such a device gets none.
            planned.settings = {host <= 0xFFFFFFFFu ? htonl(static_cast<std::uint32_t>(host)) : 0,
                                *mask, *gateway, m_devices[i].mac};
            if (host <= 0xFFFFFFFFu) m_plan.push_back(planned);
        }
    }
    m_source->setText(tr("The addresses come from the fields above."));
    showPlan();
}

void BulkAssignDialog::showPlan() {
    m_preview->setRowCount(static_cast<int>(m_plan.size()));
    std::map<std::uint32_t, int> uses;
    // Counted over the whole plan before any row is filled, so the first of two rows with the same
    // address gets the note as well as the second.
    for (const PlannedAssignment& p : m_plan) ++uses[p.settings.ip];
    bool refused = false;
    for (int r = 0; r < static_cast<int>(m_plan.size()); ++r) {
        const PlannedAssignment& p = m_plan[r];
        // As the Set IP Address dialog: what no device can have is refused, not only noted.
        QStringList notes;
        for (const auto& [field, address] : {std::pair{AddressField::Ip, p.settings.ip},
                                             std::pair{AddressField::Gateway, p.settings.gateway}})
            if (const auto problem = unusableDeviceAddress(address)) {
                notes << SetAddressDialog::faultNote({field, *problem});
                // One such address in one row disables Apply for the whole plan. The notes added
                // below leave it enabled.
                refused = true;
            }
        notes << SetAddressDialog::settingsNotes(p.settings, m_listed.get());
        if (uses[p.settings.ip] > 1)
            notes << tr("%1 is meant for more than one device.").arg(ipv4QString(p.settings.ip));
        if (!p.listed) notes << tr("No listed device has this MAC address.");
        // m_labelOf may be an empty function, and calling one throws. A device that is not listed
        // has no known name or current address, so those cells stay blank.
        const QString cells[Columns] = {macQString(p.settings.mac),
                                        m_labelOf ? m_labelOf(p.settings.mac) : QString(),
                                        p.listed ? nameOf(p.device) : QString(),
                                        p.listed ? ipv4QString(p.device.ip) : QString(),
                                        ipv4QString(p.settings.ip),
                                        notes.join(u' ')};
        for (int c = 0; c < Columns; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The cell runs its notes together on one line, which may be cut off; the tooltip
            // gives each note its own line.
            if (c == NotesColumn) item->setToolTip(notes.join(u'\n'));
            // The table owns the item and deletes the one it replaces, so rebuilding on each
            // keystroke does not pile up items.
            m_preview->setItem(r, c, item);
        }
    }
    m_preview->resizeColumnsToContents();
    m_apply->setEnabled(!m_plan.empty() && !refused);
}

// Loads all of the file or nothing: each failure shows its message and returns before m_plan is
// touched, so the earlier plan stays in place along with its rows.
bool BulkAssignDialog::loadProvisioningFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showProductMessage(this, tr("%1 cannot be opened: %2").arg(path, file.errorString()));
        return false;
    }
    // The extra byte tells a file at the limit from a larger one without reading the rest: 4194304
    // bytes pass, 4194305 are refused.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) {
        showProductMessage(this, tr("%1 is larger than a provisioning file can be (%2 MiB).")
                                     .arg(path)
                                     .arg(kMaxFileBytes >> 20));
        return false;
    }
    const ProvisionFile parsed = parseProvisionFile(std::string_view(bytes.data(), bytes.size()));
    if (!parsed.errors.empty()) {
        QStringList lines;
        for (const std::string& error : parsed.errors) lines << QString::fromUtf8(error);
        showProductMessage(this, tr("%1 holds %n error(s); nothing was loaded:", "",
                                    static_cast<int>(parsed.errors.size()))
                                         .arg(path) +
                                     u'\n' + lines.join(u'\n'));
        return false;
    }
    m_plan.clear();
    for (const ProvisionRow& row : parsed.rows) {
        PlannedAssignment planned;
        // Each row starts as an unlisted device known by its MAC address alone. A match in the
        // list replaces the whole record, which also brings the current mask and gateway used
        // below.
        planned.listed = false;
        planned.device.mac = row.mac;
        if (const DeviceRecord* listed = m_listed ? findDeviceByMac(*m_listed, row.mac) : nullptr) {
            planned.device = *listed;
            planned.listed = true;
        }
        // As zelkctl: what the file leaves out stays as the device has it.
        planned.settings = {row.ip, row.mask.value_or(planned.device.mask),
                            row.gateway.value_or(planned.device.gateway), row.mac};
        m_plan.push_back(planned);
    }
    m_fromFile = true;
    m_source->setText(tr("The addresses come from %1.").arg(path));
    showPlan();
    return true;
}

// Writes the plan as it stands, whether it came from the fields or from a file. False means the
// write failed and the user has been told.
bool BulkAssignDialog::saveProvisioningFile(const QString& path) {
    std::vector<ProvisionRow> rows;
    // Rows are numbered from 2 in plan order, so three devices get 2, 3 and 4.
    int line = 2;
    for (const PlannedAssignment& p : m_plan)
        rows.push_back(
            {line++, {}, p.settings.mac, p.settings.ip, p.settings.mask, p.settings.gateway});
    const std::string text = provisionFileText(rows);
    std::string failure;
    // The path goes out in the encoding of file names, and the failure text comes back in the
    // locale's 8-bit encoding, so each needs its own conversion.
    if (!replaceUserFile(QFile::encodeName(path).toStdString(), text, failure)) {
        showProductMessage(
            this,
            tr("%1 could not be written: %2").arg(path, QString::fromLocal8Bit(failure.c_str())));
        return false;
    }
    return true;
}

void BulkAssignDialog::openFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open Provisioning File"), QString(),
                                     tr("Provisioning files (*.csv);;All files (*)"));
    // An empty path means the user closed the chooser without a choice. The result can be ignored
    // because a failed load has already shown its message.
    if (!path.isEmpty()) loadProvisioningFile(path);
}

void BulkAssignDialog::saveFile() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save as Provisioning File"), QStringLiteral("provision.csv"),
        tr("Provisioning files (*.csv);;All files (*)"));
    if (!path.isEmpty()) saveProvisioningFile(path);
}

}  // namespace zelk
