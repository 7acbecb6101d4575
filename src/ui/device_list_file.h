// Save list...: the listed devices as a CSV or JSON file (export/device_export.h, the bytes
// zelkctl prints), written whole or not at all. The file is written to a temporary file
// beside it and renamed into place only when every byte is on disk, so a failed save leaves
// an existing file as it was.
//
// Threads: any; the window calls it on the UI thread (10,000 devices take a few
// milliseconds, see bench/).
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "export/device_export.h"
#include "protocol/device_record.h"

namespace zelk {

enum class DeviceListFormat { Csv, Json };

// By the file name's extension (.csv or .json, in any case); any other name is written in
// the format the file dialog's filter chose.
DeviceListFormat deviceListFormatFor(const QString& fileName, DeviceListFormat filterChoice);

// The system's reason when the file could not be written whole; none on success.
// userTexts adds each device's label (and, in JSON, its note); with the adapter column
// (while the window shows it), the file has it too.
enum class AdapterColumn { Without, With };
std::optional<QString> saveDeviceList(const QString& path, const std::vector<DeviceRecord>& devices,
                                      DeviceListFormat format, const UserTextsOf& userTexts = {},
                                      AdapterColumn adapters = AdapterColumn::Without);

}  // namespace zelk
