// The numbers of the program's resources and of the controls the window code addresses.
#pragma once

namespace zelk {

// Dialog templates
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_SET_ADDRESS = 132;
inline constexpr int IDD_PASSWORD = 144;
inline constexpr int IDD_CHOOSE_ADAPTER = 145;

// String table
inline constexpr int IDS_SOCKETS_INIT_FAILED = 103;
inline constexpr int IDS_ABOUT_SUMMARY = 104;
inline constexpr int IDS_ABOUT_CAPTION = 105;
inline constexpr int IDS_VERSION = 106;
inline constexpr int IDS_NOT_RESPONDING = 108;
inline constexpr int IDS_NO_BROWSER = 109;
inline constexpr int IDS_SET_ADDRESS_CAPTION = 110;
inline constexpr int IDS_SET_ADDRESS_FAILED = 111;
inline constexpr int IDS_SET_ADDRESS_REFUSED = 112;

// Icons and the bitmap
inline constexpr int IDR_MAINFRAME = 135;  // the application icon
inline constexpr int IDB_LOGO = 137;
inline constexpr int IDI_DEVICE = 146;
inline constexpr int IDI_NO_ADDRESS = 147;
inline constexpr int IDI_SEARCHING = 148;
inline constexpr int IDI_NOTHING_FOUND = 149;

// Main window
inline constexpr int IDC_DEVICE_LIST = 1004;
inline constexpr int IDC_REFRESH = 1023;
inline constexpr int IDC_CONFIGURE = 1027;
inline constexpr int IDC_HELP_BUTTON = 1036;
inline constexpr int IDC_SET_IP = 1037;

// Set IP Address dialog
inline constexpr int IDC_IP_ADDRESS = 1007;
inline constexpr int IDC_GATEWAY = 1008;
inline constexpr int IDC_SUBNET_MASK = 1025;
inline constexpr int IDC_PRODUCT_TEXT = 1032;
inline constexpr int IDC_MAC_TEXT = 1033;

// Enter Password dialog
inline constexpr int IDC_PASSWORD = 1027;

// Choose Adapter dialog
inline constexpr int IDC_ADAPTER_LIST = 1038;
inline constexpr int IDC_ADAPTER_TEXT = 1039;

// About box
inline constexpr int IDC_SUMMARY = 1034;
inline constexpr int IDC_VERSION = 1040;
inline constexpr int IDC_COPYRIGHT = 1041;
inline constexpr int IDC_PRODUCT_NAME = 1042;

}  // namespace zelk
