#include "registry/device_ordering.h"

#include <arpa/inet.h>

namespace zelk {
namespace {

// Byte by byte, each byte unsigned; no case folding, no locale.
int compareTexts(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y) ++x, ++y;
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

}  // namespace

int compareByMac(const DeviceRecord& a, const DeviceRecord& b) {
    char textA[kMacTextSize];
    char textB[kMacTextSize];
    return compareTexts(formatMac(a.mac, textA), formatMac(b.mac, textB));
}

int compareByAddress(const DeviceRecord& a, const DeviceRecord& b) {
    const std::uint32_t x = ntohl(a.ip);
    const std::uint32_t y = ntohl(b.ip);
    if (x == y) return compareByMac(a, b);
    return x < y ? -1 : 1;
}

int compareByName(const DeviceRecord& a, const DeviceRecord& b) {
    const int byName = compareTexts(a.name, b.name);
    return byName != 0 ? byName : compareByAddress(a, b);
}

int compareByModel(const DeviceRecord& a, const DeviceRecord& b) {
    // Stored records are always valid, so both have a model name.
    const char* modelA = modelName(a);
    const char* modelB = modelName(b);
    const int byModel = compareTexts(modelA ? modelA : "", modelB ? modelB : "");
    return byModel != 0 ? byModel : compareByAddress(a, b);
}

int compareDevices(const DeviceRecord* a, const DeviceRecord* b, int column) {
    if (!a || !b) return 0;
    switch (column) {
        case ColumnAddress:
            return compareByAddress(*a, *b);
        case ColumnMac:
            return compareByMac(*a, *b);
        case ColumnName:
            return compareByName(*a, *b);
        case ColumnModel:
            return compareByModel(*a, *b);
        default:
            return 0;
    }
}

}  // namespace zelk
