// The device list as zelkctl prints it: an aligned table for people, JSON and CSV for
// scripts.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "export/device_export.h"
#include "protocol/device_record.h"

namespace zelk::cli {

enum class OutputFormat { Table, Json, Csv };

std::optional<OutputFormat> parseOutputFormat(std::string_view name);
// table on a terminal, csv otherwise.
OutputFormat defaultOutputFormat(bool toTerminal);

// toTerminal: whether out is a terminal (CSV then shows control characters escaped; the
// table always does, JSON escapes them in any case).
// With adapters, every format gains the adapter column.
void writeDevices(std::ostream& out, const std::vector<DeviceRecord>& devices, OutputFormat format,
                  bool toTerminal, const AdapterNamer& adapters = {});

}  // namespace zelk::cli
