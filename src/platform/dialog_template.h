// Dialog templates as data: what a numbered template of the resources holds. The framework
// builds the widgets from it; positions and sizes are in dialog units and become pixels
// through the dialog font's base units (average character width / 4, height / 8).
//
// Qt-free on purpose: src/ui/res keeps its tables here without including Qt.
#pragma once

#include <cstdint>
#include <span>

namespace zelk {

// Style bits, named as the templates name them. Only the ones the templates use.
namespace style {
inline constexpr std::uint32_t TabStop = 1u << 0;
inline constexpr std::uint32_t Border = 1u << 1;
inline constexpr std::uint32_t VScroll = 1u << 2;
inline constexpr std::uint32_t Group = 1u << 3;
inline constexpr std::uint32_t Disabled = 1u << 4;
// list view
inline constexpr std::uint32_t LvsReport = 1u << 8;
inline constexpr std::uint32_t LvsSingleSel = 1u << 9;
inline constexpr std::uint32_t LvsShowSelAlways = 1u << 10;
inline constexpr std::uint32_t LvsSortAscending = 1u << 11;
// list box
inline constexpr std::uint32_t LbsNotify = 1u << 12;
inline constexpr std::uint32_t LbsNoIntegralHeight = 1u << 13;
// edit
inline constexpr std::uint32_t EsPassword = 1u << 14;
inline constexpr std::uint32_t EsAutoHScroll = 1u << 15;
// static
inline constexpr std::uint32_t SsNoPrefix = 1u << 16;
inline constexpr std::uint32_t ExClientEdge = 1u << 17;  // the sunken edge
}  // namespace style

// Window style bits of the dialog itself.
namespace dialogStyle {
inline constexpr std::uint32_t Caption = 1u << 0;
inline constexpr std::uint32_t SysMenu = 1u << 1;
inline constexpr std::uint32_t MinimizeBox = 1u << 2;
inline constexpr std::uint32_t MaximizeBox = 1u << 3;
inline constexpr std::uint32_t ModalFrame = 1u << 4;
inline constexpr std::uint32_t Visible = 1u << 5;
inline constexpr std::uint32_t Centre = 1u << 6;
inline constexpr std::uint32_t AppWindow = 1u << 7;  // its own taskbar button
}  // namespace dialogStyle

enum class ControlKind {
    StaticText,
    GroupBox,
    PushButton,
    DefaultPushButton,
    ListView,
    IpAddress,
    ListBox,
    Edit,
    Bitmap,  // picture: bitmap resource
    Icon,    // picture: icon resource
};

inline constexpr int kNoId = -1;  // a control the code never addresses
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

struct ControlTemplate {
    int id;  // kNoId for an unaddressed static
    ControlKind kind;
    const char* text;  // "&" marks a mnemonic; null for none
    int x, y, cx, cy;  // dialog units
    std::uint32_t style = 0;
    int resourceId = 0;  // Bitmap and Icon: the image resource shown
};

struct DialogTemplate {
    int id;
    const char* caption;
    int cx, cy;  // dialog units
    const char* fontName;
    int fontPoints;
    std::uint32_t style;
    std::span<const ControlTemplate> controls;  // template order, also the tab order
};

}  // namespace zelk
