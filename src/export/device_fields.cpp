#include "export/device_fields.h"

#include <cstring>

#include "export/device_export.h"

namespace zelk {

std::string_view recordText(const DeviceRecord& record, DeviceField field,
                            FieldTextBuffer& buffer) {
    switch (field) {
        // Sized by where the text ends: no strlen of a text just written.
        case DeviceField::Ip:
            return {buffer.text, formatIpv4End(record.ip, buffer.text)};
        case DeviceField::Mac:
            return {buffer.text, formatMacEnd(record.mac, buffer.text)};
        case DeviceField::Name:
            // At most 254 bytes and a NUL; read up to the NUL or the array's end.
            return {record.name, strnlen(record.name, sizeof record.name)};
        case DeviceField::Product: {
            const char* product = modelName(record);
            return product ? product : "";
        }
        case DeviceField::Mask:
            return {buffer.text, formatIpv4End(record.mask, buffer.text)};
        case DeviceField::Gateway:
            return {buffer.text, formatIpv4End(record.gateway, buffer.text)};
        case DeviceField::Warning:
            return warningOf(record);
        default:
            return {};
    }
}

}  // namespace zelk
