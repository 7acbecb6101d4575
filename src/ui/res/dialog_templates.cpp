// The dialog templates, control by control in template order (also the tab order);
// positions and sizes in dialog units.
#include "ui/res/resource_ids.h"
#include "ui/res/ui_resources.h"

namespace zelk {
namespace {

using K = ControlKind;
using namespace style;
// Shared by all five templates. A dialog unit is by definition a fraction of the font's character
// size, a quarter of the average width across and an eighth of the height down, so another font or
// point size rescales every dialog here.
constexpr const char* kDialogFont = "MS Sans Serif";
constexpr int kDialogFontPoints = 8;
// Used by the four dialogs opened over the main window. The main window spells out its own style,
// as it adds the minimise and maximise boxes and is visible from the start.
constexpr std::uint32_t kModalDialogStyle =
    dialogStyle::Caption | dialogStyle::SysMenu | dialogStyle::ModalFrame;

// About box
constexpr ControlTemplate kAboutControls[] = {
    {kNoId, K::Icon, nullptr, 11, 8, 20, 20, 0, IDR_MAINFRAME},
    {IDC_PRODUCT_NAME, K::StaticText, "Product", 40, 10, 233, 8, SsNoPrefix},
    {IDC_VERSION, K::StaticText, "Version", 40, 20, 233, 8},
    {IDC_COPYRIGHT, K::StaticText, "Copyright", 40, 40, 234, 16},
    {IDC_SUMMARY, K::StaticText, "Summary", 40, 60, 234, 55, ExClientEdge},
    {IDOK, K::DefaultPushButton, "OK", 286, 7, 50, 14, Group | TabStop},
};
// The fields go by position: id, caption, width, height, font, points, style, controls. The width
// must cover the rightmost control plus a margin: the OK button ends at 286 + 50 = 336, which
// leaves 7 of 343. The icon has no text and is named by its image id instead.
constexpr DialogTemplate kAbout = {
    IDD_ABOUTBOX,      "About",           343,           124, kDialogFont,
    kDialogFontPoints, kModalDialogStyle, kAboutControls};

// Main window
constexpr ControlTemplate kMainControls[] = {
    {kNoId, K::Bitmap, nullptr, 7, 7, 66, 58, 0, IDB_LOGO},
    {kNoId, K::StaticText,
     "An IP address must be assigned to make your device available on the network. Select a "
     "device and press Set IP Address to set its address. \n\nFor devices that have IP "
     "addresses already configured, press Configure to configure other properties.  ",
     81, 16, 313, 50},
    {IDC_DEVICE_LIST, K::ListView, nullptr, 7, 75, 423, 159,
     Border | TabStop | LvsReport | LvsSingleSel | LvsShowSelAlways | LvsSortAscending},
    {IDC_CONFIGURE, K::PushButton, "&Configure...", 7, 242, 64, 14, TabStop},
    {IDC_REFRESH, K::PushButton, "&Refresh", 187, 242, 64, 14, TabStop},
    {IDC_HELP_BUTTON, K::PushButton, "Help...", 380, 242, 50, 14, TabStop},
    {IDC_SET_IP, K::PushButton, "Set IP Address...", 75, 242, 62, 14, TabStop},
};
// The list and the Help button both end at 430, 7 short of the width, so a change of width means
// moving both. Set IP Address stands between Configure and Refresh on screen but is last in the
// array, so Tab reaches it after Help.
constexpr DialogTemplate kMain = {IDD_MAIN,
                                  "Zelk",
                                  437,
                                  262,
                                  kDialogFont,
                                  kDialogFontPoints,
                                  dialogStyle::Visible | dialogStyle::Caption |
                                      dialogStyle::SysMenu | dialogStyle::MinimizeBox |
                                      dialogStyle::MaximizeBox | dialogStyle::ModalFrame |
                                      dialogStyle::Centre | dialogStyle::AppWindow,
                                  kMainControls};

// Set IP Address dialog
constexpr ControlTemplate kSetAddressControls[] = {
    {kNoId, K::StaticText, "MAC Address:", 7, 49, 46, 8},
    {kNoId, K::GroupBox, "Network settings", 7, 65, 224, 79},
    {kNoId, K::StaticText, "IP Address:", 22, 83, 83, 8},
    {IDC_IP_ADDRESS, K::IpAddress, nullptr, 118, 80, 100, 13, TabStop},
    {kNoId, K::StaticText, "Subnet Mask:", 22, 104, 83, 8},
    {IDC_SUBNET_MASK, K::IpAddress, nullptr, 118, 101, 100, 13, TabStop},
    {kNoId, K::StaticText, "Default Gateway:", 22, 125, 83, 8},
    {IDC_GATEWAY, K::IpAddress, nullptr, 118, 123, 100, 12, TabStop},
    {IDOK, K::DefaultPushButton, "OK", 67, 151, 50, 14, TabStop},
    {IDCANCEL, K::PushButton, "Cancel", 121, 151, 50, 14, TabStop},
    {kNoId, K::StaticText, "Product: ", 7, 39, 34, 8},
    {IDC_PRODUCT_TEXT, K::StaticText, "", 118, 39, 112, 8},
    {IDC_MAC_TEXT, K::StaticText, "", 118, 49, 112, 8},
    {kNoId, K::StaticText,
     "Assign an IP address, subnet mask, and gateway to your Zelk device. Contact your "
     "network administrator if you do not know this information.",
     7, 7, 224, 24},
};
// OK and Cancel are centred as a pair: 67 units lie left of OK, and Cancel ends at 171, 67 short
// of 238. The three address rows sit 21 units apart by their labels. The product and MAC texts
// come late in the array without harm to the tab order, as they are not tab stops.
constexpr DialogTemplate kSetAddress = {
    IDD_SET_ADDRESS,   "Set IP Address",   238, 172, kDialogFont, kDialogFontPoints,
    kModalDialogStyle, kSetAddressControls};

// Enter Password dialog
constexpr ControlTemplate kPasswordControls[] = {
    {kNoId, K::StaticText, "Enter the password for the device", 7, 17, 114, 16},
    {IDC_PASSWORD, K::Edit, "", 15, 32, 93, 14, Border | TabStop | EsPassword | EsAutoHScroll},
    {IDOK, K::DefaultPushButton, "OK", 128, 7, 50, 14, TabStop},
    {IDCANCEL, K::PushButton, "Cancel", 128, 24, 50, 14, TabStop},
};
// The edit masks its text through EsPassword, and EsAutoHScroll lets a password run on past the 93
// units of the field. IDC_PASSWORD has the same number as the main window's IDC_CONFIGURE, so a
// control id identifies a control only within its own dialog.
constexpr DialogTemplate kPassword = {
    IDD_PASSWORD,      "Enter Password", 185, 62, kDialogFont, kDialogFontPoints,
    kModalDialogStyle, kPasswordControls};

// Choose Adapter for Discovery dialog
constexpr ControlTemplate kChooseAdapterControls[] = {
    {IDOK, K::DefaultPushButton, "OK", 35, 117, 50, 14, TabStop},
    {IDCANCEL, K::PushButton, "Cancel", 88, 117, 50, 14, TabStop},
    {IDC_ADAPTER_LIST, K::ListBox, nullptr, 7, 56, 159, 53,
     Border | VScroll | TabStop | LbsNotify | LbsNoIntegralHeight},
    {IDC_ADAPTER_TEXT, K::StaticText,
     "Multiple network adapters have been found on your system. Choose the IP address of the "
     "adapter you would like to use for discovering Zelk devices. If you don't select an "
     "address one will be chosen automatically.",
     7, 7, 159, 44},
};
// OK and Cancel come first in the array, so Tab visits them before the list that stands above
// them. LbsNoIntegralHeight keeps the list at its full 53 units instead of shrinking it to whole
// rows.
constexpr DialogTemplate kChooseAdapter = {
    IDD_CHOOSE_ADAPTER, "Choose Adapter for Discovery", 173, 138, kDialogFont, kDialogFontPoints,
    kModalDialogStyle,  kChooseAdapterControls};

}  // namespace

// This and the four functions below are the only way to the templates from outside. Each returns
// the same static object at every call, so its address stays valid for the whole run, and
// registerUiResources can pass it on by pointer.
const DialogTemplate& aboutTemplate() {
    return kAbout;
}
const DialogTemplate& mainTemplate() {
    return kMain;
}
const DialogTemplate& setAddressTemplate() {
    return kSetAddress;
}
const DialogTemplate& passwordTemplate() {
    return kPassword;
}
// A new template needs a function like this one and an entry in the list in registerUiResources.
const DialogTemplate& chooseAdapterTemplate() {
    return kChooseAdapter;
}

}  // namespace zelk
