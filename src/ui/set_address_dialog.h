// The Set IP Address dialog: the device's product and MAC address, and its IP address, subnet
// mask and default gateway, prefilled with the record's and edited by the user.
//
// It only collects the settings: OK is enabled while every field holds an address (an empty
// one is 0.0.0.0) and accepts; the caller then sends them. Beneath the fields it says, without
// refusing them, what looks wrong: a mask that is not contiguous, a gateway outside the
// subnet, an address that is the subnet's network or broadcast address or that another listed
// device has. Threads: UI thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "net/address_assignment.h"
#include "protocol/device_address_check.h"
#include "protocol/device_record.h"
#include "registry/device_list.h"

class QLabel;
class QPushButton;

namespace zelk {

class AddressEdit;

class SetAddressDialog : public QDialog {
    Q_OBJECT

  public:
    // listed: the devices the window lists (shared, not copied), for the note on an address
    // already in use; null for none.
    SetAddressDialog(const DeviceRecord& device, DeviceSnapshot listed, QWidget* parent = nullptr);

    struct Settings {
        std::uint32_t ip = 0;  // each in network order
        std::uint32_t mask = 0;
        std::uint32_t gateway = 0;
    };
    // What the fields hold; meaningful once the dialog was accepted.
    Settings settings() const;

    AddressEdit* ipAddressEdit() const { return m_ip; }
    AddressEdit* subnetMaskEdit() const { return m_mask; }
    AddressEdit* gatewayEdit() const { return m_gateway; }
    QPushButton* okButton() const { return m_ok; }
    // The notes beneath the fields, one a line; empty when there is nothing to say.
    QString notes() const;
    // The notes on settings that are all addresses (mask, network or broadcast address,
    // gateway outside the subnet, an address another listed device has), as the dialog gives
    // them; listed may be null.
    static QStringList settingsNotes(const AddressSettings& settings, const DeviceRecords* listed);
    // "Default gateway: a multicast address (224.0.0.0/4) is no device's." in the user's
    // language.
    static QString faultNote(const AddressFault& fault);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateState();
    // The wrapped notes need more height the narrower the dialog is: it is never lower than
    // its contents at its width, so no field is squeezed below its text.
    void fitHeightToContents();
    QStringList currentNotes() const;
    // The fields as the one address rule reads them.
    CheckedDeviceAddresses checked() const;
    enum class Field { Ip, Mask, Gateway };
    static QString noAddressNote(Field field);

    DeviceRecord m_device;
    DeviceSnapshot m_listed;
    AddressEdit* m_ip;
    AddressEdit* m_mask;
    AddressEdit* m_gateway;
    QLabel* m_notes;
    QPushButton* m_ok;
};

}  // namespace zelk
