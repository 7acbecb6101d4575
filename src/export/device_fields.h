// What the programs say of a device, field by field: each field's names (the files' key,
// zelkctl's heading, the window's heading) written once here, and the texts of the record's
// own fields made here, so the window's table and filter, zelkctl and every file agree.
#pragma once

#include <cstddef>
#include <string_view>

#include "protocol/device_record.h"

// The window's headings are marked for its translations (lupdate reads this file as one of
// the window's) without this layer needing Qt; the same definition as Qt's.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace zelk {

enum class DeviceField {
    Ip,
    Mac,
    Name,
    Product,
    Mask,
    Gateway,
    Label,
    Note,
    Warning,
    Adapter,
    Seen
};

struct DeviceFieldNames {
    DeviceField field;
    const char* key;            // CSV heading and JSON key, read by users' scripts
    const char* cliHeading;     // zelkctl's table
    const char* windowHeading;  // the window's table (in zelk::DeviceTableModel), or null
};

inline constexpr DeviceFieldNames kDeviceFields[] = {
    {DeviceField::Ip, "ip", "IP address",
     QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "IP Address")},
    {DeviceField::Mac, "mac", "MAC address",
     QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "MAC Address")},
    {DeviceField::Name, "name", "Name", QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "Name")},
    {DeviceField::Product, "product", "Product",
     QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "Product")},
    {DeviceField::Mask, "mask", "Mask", nullptr},
    {DeviceField::Gateway, "gateway", "Gateway", nullptr},
    {DeviceField::Label, "label", "Label", QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "Label")},
    {DeviceField::Note, "note", "Note", nullptr},
    {DeviceField::Warning, "warning", "Warning", nullptr},
    {DeviceField::Adapter, "adapter", "Adapter",
     QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "Adapter")},
    {DeviceField::Seen, "seen", "Seen", QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "Seen")},
};

constexpr const DeviceFieldNames& namesOf(DeviceField field) {
    return kDeviceFields[static_cast<std::size_t>(field)];
}
static_assert(namesOf(DeviceField::Seen).field == DeviceField::Seen, "in the enum's order");

// Room for the longest text of a fixed-size field (a MAC address) and its NUL.
struct FieldTextBuffer {
    char text[kMacTextSize > kIpv4TextSize ? kMacTextSize : kIpv4TextSize];
};

// The text of one of the record's own fields (Ip, Mac, Name, Product, Mask, Gateway, Warning)
// as the device gave it: the name any bytes, which each output makes valid UTF-8 and escapes
// for itself (export/device_text.h). Empty for the fields the record does not hold. Points
// into record or buffer.
std::string_view recordText(const DeviceRecord& record, DeviceField field, FieldTextBuffer& buffer);

}  // namespace zelk
