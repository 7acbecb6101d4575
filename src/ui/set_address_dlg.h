// The Set IP Address dialog (template 132): gives the selected device its IP address,
// subnet mask and default gateway, asking once for a password when the device refuses the
// default one, then checks that the device answers at its new address.
//
// Threads: UI thread only. OK does the whole job synchronously under the wait cursor; the
// window takes no input meanwhile. The password dialog and the message boxes run loops of
// their own, in which the main window still rebuilds its rows and so may replace
// g_selectedDevice by another device's record, or by none. The dialog therefore works on
// its own copy of the record that it was opened for: the settings always reach the device
// whose model and MAC it shows, and the typed addresses are written back into
// g_selectedDevice only while that still holds the same device (same MAC).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/framework.h"
#include "protocol/device_record.h"

namespace zelk {

class CSetAddressDlg : public CDialog {
  public:
    explicit CSetAddressDlg(CWnd* parent = nullptr);

    bool m_succeeded = true;         // the device took the settings (read after DoModal)
    bool m_hadNoAddress = false;     // the device's ip was 0 when the dialog opened
    std::uint32_t m_newAddress = 0;  // network order: the IP address the last OK sent
    CIPAddressCtrl m_subnetMaskCtrl;
    CIPAddressCtrl m_gatewayCtrl;
    CIPAddressCtrl m_ipAddressCtrl;
    CString m_macText;
    CString m_productText;

    // The device the dialog was opened for, with the addresses typed by the last OK; null
    // when there was no selected device to open it for.
    const DeviceRecord* device() const { return m_device ? &*m_device : nullptr; }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;
    // Sends the typed settings; returns the last ReplyResult code. Shows every failure.
    int ApplySettings();

  private:
    void storeTypedAddresses(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway);
    void showFailure(int code, const char* deviceMessage);

    std::optional<DeviceRecord> m_device;
};

// The pause between an accepted change and the probe of the new address, which gives the
// device time to move there. The program keeps kSettlePause; tests shorten it.
inline constexpr std::chrono::milliseconds kSettlePause{2000};
std::chrono::milliseconds settlePause();
void setSettlePause(std::chrono::milliseconds pause);

// Pinger::rawPing, except that address 0 is never probed: it names no device, and on
// this platform a connection to 0.0.0.0 reaches a server of this host instead.
bool deviceAnswers(std::uint32_t address);

// A message box of the user interface: one OK button, no icon, the product title as
// caption. The text is shown as it stands.
void showUiMessage(CWnd* owner, const char* text);

}  // namespace zelk
