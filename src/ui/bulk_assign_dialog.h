// Set IP Addresses of N Devices: one first address (or A.B.C.D/NN), a mask and a gateway for
// several devices, which get consecutive addresses in the order the window shows them. A
// preview lists each device with its current and new address and the same notes the Set IP
// Address dialog gives, and notes two devices meant for one address. The preview can be saved
// as a provisioning file (what zelkctl provision reads) or loaded from one, with zelkctl's
// parser and messages.
//
// It only collects the changes: Apply accepts, the caller then sends them. Threads: UI thread.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "net/address_assignment.h"
#include "protocol/device_record.h"
#include "registry/device_list.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zelk {

class AddressEdit;

struct PlannedAssignment {
    DeviceRecord device;  // as listed; a MAC of a file that no listed device has: only its MAC
    bool listed = true;
    AddressSettings settings;
};

class BulkAssignDialog : public QDialog {
    Q_OBJECT

  public:
    using LabelOf = std::function<QString(const MacAddress&)>;
    // devices: in the window's shown order. listed: every listed device, for the notes.
    BulkAssignDialog(std::vector<DeviceRecord> devices, DeviceSnapshot listed, LabelOf labelOf,
                     QWidget* parent = nullptr);

    // The changes the preview shows; meaningful once the dialog was accepted.
    const std::vector<PlannedAssignment>& plan() const { return m_plan; }

    AddressEdit* firstAddressEdit() const { return m_ip; }
    AddressEdit* subnetMaskEdit() const { return m_mask; }
    AddressEdit* gatewayEdit() const { return m_gateway; }
    QTableWidget* preview() const { return m_preview; }
    QPushButton* applyButton() const { return m_apply; }
    // Without a file dialog (tests): the file's rows replace the preview; false, with the
    // file's problems in a box, when it cannot be used.
    bool loadProvisioningFile(const QString& path);
    bool saveProvisioningFile(const QString& path);

  private:
    void rebuildFromFields();
    void showPlan();
    void openFile();
    void saveFile();

    std::vector<DeviceRecord> m_devices;
    DeviceSnapshot m_listed;
    LabelOf m_labelOf;
    std::vector<PlannedAssignment> m_plan;
    bool m_fromFile = false;
    AddressEdit* m_ip;
    AddressEdit* m_mask;
    AddressEdit* m_gateway;
    QTableWidget* m_preview;
    QLabel* m_source;
    QPushButton* m_apply;
};

}  // namespace zelk
