// The orderings by which the main window sorts its rows. Always ascending; every chain
// ends in the MAC text, which is unique in the device list.
#pragma once

#include "protocol/device_record.h"

namespace zelk {

enum DeviceColumn : int { ColumnAddress = 0, ColumnMac = 1, ColumnName = 2, ColumnModel = 3 };

// -1 when a comes first, 1 when b does, 0 when either is absent or the column is unknown.
int compareDevices(const DeviceRecord* a, const DeviceRecord* b, int column);
int compareByAddress(const DeviceRecord& a, const DeviceRecord& b);
int compareByMac(const DeviceRecord& a, const DeviceRecord& b);
int compareByName(const DeviceRecord& a, const DeviceRecord& b);
int compareByModel(const DeviceRecord& a, const DeviceRecord& b);

}  // namespace zelk
