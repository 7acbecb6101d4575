// The device list as zelkctl prints it: an aligned table for people, JSON and CSV for
// scripts.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "export/device_export.h"
#include "protocol/device_record.h"

namespace zelk {
class DeviceBook;
}

namespace zelk::cli {

enum class OutputFormat { Table, Json, Csv };

std::optional<OutputFormat> parseOutputFormat(std::string_view name);
// table on a terminal, csv otherwise.
OutputFormat defaultOutputFormat(bool toTerminal);

// Every format shows device texts by the rule of export/safe_text.h; cells says whether CSV
// guards formula-like cells (--raw-cells: no). With a book, each device's label is a
// column of the table and of CSV, and JSON has its label and note. CSV and JSON go out in
// one pass through one buffer, with no allocation per field.
// With adapters, every format gains the adapter column after the others.
void writeDevices(std::ostream& out, std::span<const DeviceRecord* const> devices,
                  OutputFormat format, CsvCells cells, const DeviceBook* book = nullptr,
                  const AdapterNamesOf& adapters = {});
void writeDevices(std::ostream& out, const std::vector<DeviceRecord>& devices, OutputFormat format,
                  CsvCells cells, const DeviceBook* book = nullptr,
                  const AdapterNamesOf& adapters = {});

}  // namespace zelk::cli
