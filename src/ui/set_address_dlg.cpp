#include "ui/set_address_dlg.h"

#include <arpa/inet.h>

#include <cstring>
#include <thread>

#include "net/address_assignment.h"
#include "net/pinger.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"
#include "ui/main_dlg.h"
#include "ui/password_dlg.h"
#include "ui/product_info.h"
#include "ui/res/resource_ids.h"

namespace zelk {

namespace {

std::chrono::milliseconds g_settlePause = kSettlePause;  // UI thread only

// The four fields, first octet first, are the address's bytes in network order. Taking
// them as bytes rather than through dotted text keeps 255.255.255.255 an address like any
// other: as text, inet_addr would return it as its failure value.
std::uint32_t typedAddress(const CIPAddressCtrl& control) {
    BYTE fields[4] = {0, 0, 0, 0};  // blank fields read as 0
    control.GetAddress(fields[0], fields[1], fields[2], fields[3]);
    std::uint32_t address;
    std::memcpy(&address, fields, sizeof address);
    return address;
}

bool sameDevice(const DeviceRecord& a, const DeviceRecord& b) {
    return a.mac == b.mac;
}

}  // namespace

std::chrono::milliseconds settlePause() {
    return g_settlePause;
}

void setSettlePause(std::chrono::milliseconds pause) {
    g_settlePause = pause;
}

bool deviceAnswers(std::uint32_t address) {
    return address != 0 && Pinger::rawPing(address);
}

void showUiMessage(CWnd* owner, const char* text) {
    MessageBox(owner, text, kProductTitle, MB_OK);
}

CSetAddressDlg::CSetAddressDlg(CWnd* parent) : CDialog(IDD_SET_ADDRESS, parent) {}

void CSetAddressDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SUBNET_MASK, m_subnetMaskCtrl);
    DDX_Control(pDX, IDC_GATEWAY, m_gatewayCtrl);
    DDX_Control(pDX, IDC_IP_ADDRESS, m_ipAddressCtrl);
    DDX_Text(pDX, IDC_MAC_TEXT, m_macText);
    DDX_Text(pDX, IDC_PRODUCT_TEXT, m_productText);
}

bool CSetAddressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (g_selectedDevice) {
        m_device = *g_selectedDevice;
        const DeviceRecord& device = *m_device;
        m_hadNoAddress = device.ip == 0;

        const char* model = modelName(device);
        if (!model) model = "";
        CString caption;
        caption.Format(loadString(IDS_SET_ADDRESS_CAPTION), model);
        SetWindowText(caption);

        char mac[kMacTextSize];
        m_productText = model;
        m_macText = formatMac(device.mac, mac);

        // The controls take host order: first octet in the most significant byte.
        m_ipAddressCtrl.SetAddress(ntohl(device.ip));
        m_subnetMaskCtrl.SetAddress(ntohl(device.mask));
        m_gatewayCtrl.SetAddress(ntohl(device.gateway));
    }
    UpdateData(false);
    return true;
}

void CSetAddressDlg::OnOK() {
    if (!UpdateData(true)) return;
    if (!m_device) {
        // Opened with no device: there is nobody to send the settings to.
        EndDialog(IDCANCEL);
        return;
    }
    BeginWaitCursor();
    if (ApplySettings() == ReplyResult::Ok) {
        std::this_thread::sleep_for(settlePause());
        if (deviceAnswers(m_newAddress))
            clearDeviceList();
        else
            showUiMessage(this, loadString(IDS_NOT_RESPONDING));
    }
    EndWaitCursor();
    CDialog::OnOK();
}

int CSetAddressDlg::ApplySettings() {
    AddressSettings settings;
    settings.mac = m_device->mac;
    settings.ip = typedAddress(m_ipAddressCtrl);
    settings.mask = typedAddress(m_subnetMaskCtrl);
    settings.gateway = typedAddress(m_gatewayCtrl);
    m_newAddress = settings.ip;
    storeTypedAddresses(settings.ip, settings.mask, settings.gateway);

    const std::uint8_t followUp = m_hadNoAddress ? 0 : 1;
    char message[kMessageBufferSize] = "";
    int result = assignAddress(settings, nullptr, message, followUp);
    if (result == ReplyResult::Ok) return result;

    m_succeeded = false;
    if (result != ReplyResult::Refused) {
        showFailure(result, message);
        return result;
    }
    CPasswordDlg passwordDlg(this);
    if (passwordDlg.DoModal() == IDOK) {
        result = assignAddress(settings, passwordDlg.m_password.c_str(), message, followUp);
        passwordDlg.m_password.Empty();
        if (result == ReplyResult::Ok)
            m_succeeded = true;
        else
            showFailure(result, message);
    }
    return result;
}

// The record keeps the typed values whatever the outcome. g_selectedDevice gets them only
// while it still holds this device: a rebuild may have put another device's record there.
void CSetAddressDlg::storeTypedAddresses(std::uint32_t ip, std::uint32_t mask,
                                         std::uint32_t gateway) {
    auto store = [&](DeviceRecord& record) {
        record.ip = ip;
        record.mask = mask;
        record.gateway = gateway;
    };
    store(*m_device);
    if (g_selectedDevice && sameDevice(*g_selectedDevice, *m_device)) store(*g_selectedDevice);
}

void CSetAddressDlg::showFailure(int code, const char* deviceMessage) {
    CString text;
    // The device's message is an argument, never part of the format.
    if (code == ReplyResult::Refused)
        text.Format(loadString(IDS_SET_ADDRESS_REFUSED), code, deviceMessage);
    else
        text.Format(loadString(IDS_SET_ADDRESS_FAILED), code);
    showUiMessage(this, text);
}

}  // namespace zelk
