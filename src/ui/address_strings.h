// A device's addresses as the windows show them: protocol's one text form of each, as a
// QString.
#pragma once

#include <QString>
#include <cstdint>

#include "protocol/device_record.h"

namespace zelk {

inline QString ipv4QString(std::uint32_t networkOrder) {
    char text[kIpv4TextSize];
    return QString::fromLatin1(formatIpv4(networkOrder, text));
}

inline QString macQString(const MacAddress& mac) {
    char text[kMacTextSize];
    return QString::fromLatin1(formatMac(mac, text));
}

}  // namespace zelk
