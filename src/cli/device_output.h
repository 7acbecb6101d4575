// The device list as zelkctl prints it: an aligned table for people, JSON and CSV for
// scripts.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/device_record.h"

namespace zelk::cli {

enum class OutputFormat { Table, Json, Csv };

std::optional<OutputFormat> parseOutputFormat(std::string_view name);
// table on a terminal, csv otherwise.
OutputFormat defaultOutputFormat(bool toTerminal);

// toTerminal: whether out is a terminal (CSV then shows control characters escaped; the
// table always does, JSON escapes them in any case). CSV and JSON go out in one pass through
// one buffer, with no allocation per device.
void writeDevices(std::ostream& out, std::span<const DeviceRecord* const> devices,
                  OutputFormat format, bool toTerminal);
void writeDevices(std::ostream& out, const std::vector<DeviceRecord>& devices, OutputFormat format,
                  bool toTerminal);

}  // namespace zelk::cli
