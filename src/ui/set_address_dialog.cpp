/*
 * Builds the dialog's widgets, then judges the typed addresses anew at each change. A text change
 * in one of the three fields runs updateState(), which reads them all again: checked() decides
 * whether OK is enabled, currentNotes() gives the text beneath the fields, and
 * fitHeightToContents() makes room for it. No verdict is kept between runs, so the order of
 * editing does not matter. Addresses stay in network order, except where ntohl() turns the host
 * part into a number.
 */
#include "ui/set_address_dialog.h"

#include <arpa/inet.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "protocol/address_text.h"
#include "protocol/device_address_check.h"
#include "ui/address_edit.h"
#include "ui/address_form.h"
#include "ui/address_strings.h"

namespace zelk {
namespace {

QLabel* introLabel() {
    auto* intro =
        new QLabel(SetAddressDialog::tr("Assign an IP address, subnet mask, and gateway to your "
                                        "Zelk device. Contact your network administrator if you "
                                        "do not know this information."));
    intro->setWordWrap(true);
    // About as wide as the dialog always was, in the user's font.
    intro->setMinimumWidth(intro->fontMetrics().averageCharWidth() * 52);
    return intro;
}

// The layout and its labels have no parent yet; they get one when the constructor adds the layout
// to the dialog's.
QGridLayout* identityLayout(const QString& product, const MacAddress& mac) {
    auto* productValue = new QLabel(product);
    auto* macValue = new QLabel(macQString(mac));
    productValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    macValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A screen reader reads each value as its name, labelled by its caption (the buddy).
    auto* productCaption = new QLabel(SetAddressDialog::tr("Product: "));
    auto* macCaption = new QLabel(SetAddressDialog::tr("MAC Address:"));
    productCaption->setBuddy(productValue);
    macCaption->setBuddy(macValue);
    auto* identity = new QGridLayout;
    identity->addWidget(productCaption, 0, 0);
    identity->addWidget(productValue, 0, 1);
    identity->addWidget(macCaption, 1, 0);
    identity->addWidget(macValue, 1, 1);
    identity->setColumnStretch(1, 1);
    return identity;
}

QGroupBox* networkGroup(AddressEdit* ip, AddressEdit* mask, AddressEdit* gateway) {
    auto* group = new QGroupBox(SetAddressDialog::tr("Network settings"));
    group->setLayout(addressForm({{SetAddressDialog::tr("&IP Address:"), ip},
                                  {SetAddressDialog::tr("Subnet &Mask:"), mask},
                                  {SetAddressDialog::tr("Default &Gateway:"), gateway}}));
    return group;
}

}  // namespace

SetAddressDialog::SetAddressDialog(const DeviceRecord& device, DeviceSnapshot listed,
                                   QWidget* parent)
    : QDialog(parent), m_device(device), m_listed(std::move(listed)) {
    const char* model = modelName(m_device);
    const QString product = QString::fromUtf8(model ? model : "");
    setWindowTitle(tr("Set %1 IP Address").arg(product));

    m_ip = addressEdit(AddressField::Ip, tr("IP address"), m_device.ip);
    m_mask = addressEdit(AddressField::Mask, tr("Subnet mask"), m_device.mask);
    m_gateway = addressEdit(AddressField::Gateway, tr("Default gateway"), m_device.gateway);
    m_ip->setObjectName(QStringLiteral("ipAddress"));
    m_mask->setObjectName(QStringLiteral("subnetMask"));
    m_gateway->setObjectName(QStringLiteral("defaultGateway"));

    m_notes = new QLabel;
    m_notes->setObjectName(QStringLiteral("notes"));
    // Its name is its text, so that a screen reader reads the notes themselves.
    m_notes->setAccessibleDescription(tr("Notes on the settings"));
    m_notes->setWordWrap(true);
    m_notes->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setCenterButtons(true);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(tr("OK"));
    m_ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The widgets made above without a parent become the dialog's children as they are added here,
    // so it deletes them with itself.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(introLabel());
    layout->addLayout(identityLayout(product, m_device.mac));
    layout->addWidget(networkGroup(m_ip, m_mask, m_gateway));
    layout->addWidget(m_notes);
    layout->addStretch();
    layout->addWidget(buttons);
    // The minimum size is fitHeightToContents'.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // noAddressNote() offers /1 to /32 after the IP address; this link passes such a prefix on to
    // the mask field.
    connect(m_ip, &AddressEdit::prefixTyped, m_mask, &AddressEdit::setAddress);
    for (AddressEdit* edit : {m_ip, m_mask, m_gateway})
        connect(edit, &QLineEdit::textChanged, this, &SetAddressDialog::updateState);
    // Needed once by hand: the fields were filled before the connections above, so no signal has
    // set the notes or OK yet. It uses m_ok, m_notes and the layout, so it must follow them all.
    updateState();
    m_ip->setFocus(Qt::OtherFocusReason);
}

SetAddressDialog::Settings SetAddressDialog::settings() const {
    return {m_ip->address().value_or(0), m_mask->address().value_or(0),
            m_gateway->address().value_or(0)};
}

QString SetAddressDialog::notes() const {
    return m_notes->text();
}

void SetAddressDialog::updateState() {
    // A broadcast or multicast address or gateway is refused, not only noted.
    m_ok->setEnabled(checked().faults.empty());
    const QStringList lines = currentNotes();
    QStringList bulleted;
    for (const QString& line : lines) bulleted << QStringLiteral("\u2022 ") + line;
    m_notes->setText(bulleted.join(u'\n'));
    m_notes->setVisible(!lines.isEmpty());
    // Marks a field only when it holds no address; a refused or doubtful address is told in the
    // notes alone.
    m_ip->setFault(m_ip->holdsAddress() ? QString() : noAddressNote(Field::Ip));
    m_mask->setFault(m_mask->holdsAddress() ? QString() : noAddressNote(Field::Mask));
    m_gateway->setFault(m_gateway->holdsAddress() ? QString() : noAddressNote(Field::Gateway));
    // Comes last, because the text and visibility of the notes decide the height needed.
    fitHeightToContents();
}

// A resize() made inside fitHeightToContents() comes back here; the second pass finds the size
// large enough, so the nesting ends.
void SetAddressDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitHeightToContents();
}

void SetAddressDialog::fitHeightToContents() {
    QLayout* box = layout();
    // Redoes a pending layout first; without it the sizes read below could still be those of the
    // previous notes.
    box->activate();
    const QSize least = box->totalMinimumSize();
    const int width = std::max(this->width(), least.width());
    // Measured at the width the dialog will have, not at its least width, where the notes could
    // wrap into more lines.
    const int height =
        std::max(least.height(),
                 box->hasHeightForWidth() ? box->totalHeightForWidth(width) : least.height());
    setMinimumSize(least.width(), height);
    // Only grows the dialog: a height chosen by the user stays when the notes get shorter.
    if (this->height() < height || this->width() < least.width())
        resize(std::max(this->width(), least.width()), std::max(this->height(), height));
}

QString SetAddressDialog::noAddressNote(Field field) {
    switch (field) {
        case Field::Ip:
            return tr(
                "Type the IP address as four numbers from 0 to 255 separated by dots, "
                "optionally followed by /1 to /32 for the subnet mask.");
        case Field::Mask:
            return tr("Type the subnet mask as four numbers from 0 to 255 separated by dots.");
        case Field::Gateway:
            break;
    }
    return tr("Type the default gateway as four numbers from 0 to 255 separated by dots.");
}

// An IP address of 0 counts as not set: only the mask's note can then appear, as the other checks
// all compare something with that address.
QStringList SetAddressDialog::settingsNotes(const AddressSettings& settings,
                                            const DeviceRecords* listed) {
    QStringList notes;
    const std::uint32_t ip = settings.ip, mask = settings.mask, gateway = settings.gateway;
    const bool contiguous = isContiguousMask(mask);
    if (!contiguous)
        notes << tr(
            "The subnet mask is not contiguous: its one bits do not all come before its "
            "zero bits.");
    if (ip != 0 && contiguous) {
        const std::uint32_t hostBits = ~ntohl(mask);
        // /31 and /32 subnets have no network or broadcast address of their own.
        if (hostBits > 1) {
            const std::uint32_t host = ntohl(ip) & hostBits;
            if (host == 0)
                notes << tr("%1 is the network address of its subnet; a device cannot be "
                            "reached at it.")
                             .arg(ipv4QString(ip));
            else if (host == hostBits)
                notes << tr("%1 is the broadcast address of its subnet; a device cannot be "
                            "reached at it.")
                             .arg(ipv4QString(ip));
        }
    }
    if (ip != 0 && gateway != 0 && (gateway & mask) != (ip & mask))
        notes << tr("The default gateway %1 is outside the subnet of %2.")
                     .arg(ipv4QString(gateway), ipv4QString(ip));
    if (ip != 0 && listed) {
        for (const DeviceRecord& other : *listed) {
            // The device's own record is known by its MAC, so keeping its present address raises
            // no note. The loop stops at the first other holder.
            if (other.mac == settings.mac || other.ip != ip) continue;
            notes << tr("Another listed device (%1) already has the address %2.")
                         .arg(macQString(other.mac), ipv4QString(ip));
            break;
        }
    }
    return notes;
}

// The byte arrays are named locals because the views only point into them: a view of a temporary
// would dangle before checkDeviceAddresses() reads it.
CheckedDeviceAddresses SetAddressDialog::checked() const {
    const QByteArray ip = m_ip->enteredText();
    const QByteArray mask = m_mask->enteredText();
    const QByteArray gateway = m_gateway->enteredText();
    const auto view = [](const QByteArray& bytes) {
        return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    return checkDeviceAddresses({view(ip), view(mask), view(gateway)}, AddressEntry::Typed);
}

QString SetAddressDialog::faultNote(const AddressFault& fault) {
    // The problem's text has a translation context of its own, not that of this class's tr();
    // where no translation is found, translate() gives the text itself back.
    const QString problem =
        QCoreApplication::translate("zelk::AddressProblem", addressProblemText(fault.problem));
    switch (fault.field) {
        case AddressField::Ip:
            return tr("IP address: %1.").arg(problem);
        case AddressField::Mask:
            return tr("Subnet mask: %1.").arg(problem);
        case AddressField::Gateway:
            break;
    }
    return tr("Default gateway: %1.").arg(problem);
}

QStringList SetAddressDialog::currentNotes() const {
    QStringList notes;
    const auto ip = m_ip->address();
    const auto mask = m_mask->address();
    const auto gateway = m_gateway->address();
    if (!ip) notes << noAddressNote(Field::Ip);
    if (!mask) notes << noAddressNote(Field::Mask);
    if (!gateway) notes << noAddressNote(Field::Gateway);
    // A field that holds no address has its note above; the rule's other refusals follow.
    for (const AddressFault& fault : checked().faults) {
        const bool unread = fault.problem == AddressProblem::NotIpv4 ||
                            fault.problem == AddressProblem::NotMask ||
                            fault.problem == AddressProblem::NotGateway ||
                            fault.problem == AddressProblem::BadPrefix;
        if (!unread) notes << faultNote(fault);
    }

    // settingsNotes() compares the three values with each other, so it waits until each field
    // holds an address. Refusals noted above do not hold it back, so both kinds can show together.
    if (ip && mask && gateway)
        notes << settingsNotes({*ip, *mask, *gateway, m_device.mac}, m_listed.get());
    return notes;
}

}  // namespace zelk
