#include "cli/device_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "export/device_export.h"
#include "export/device_text.h"

namespace zelk::cli {
namespace {

void writeTable(std::ostream& out, const std::vector<DeviceRecord>& devices) {
    // The window's column headings.
    std::array<std::string, 4> heading = {"IP address", "MAC address", "Name", "Product"};
    std::vector<std::array<std::string, 4>> cells;
    std::array<std::size_t, 4> width{};
    for (int c = 0; c < 4; ++c) width[c] = displayWidth(heading[c]);
    for (const DeviceRecord& record : devices) {
        const DeviceTexts row = deviceTexts(record);
        cells.push_back({row.ip, row.mac, visibleText(row.name), visibleText(row.product)});
        for (int c = 0; c < 4; ++c) width[c] = std::max(width[c], displayWidth(cells.back()[c]));
    }
    auto line = [&](const std::array<std::string, 4>& values) {
        std::string text;
        for (int c = 0; c < 4; ++c) {
            text += values[c];
            if (c < 3) text.append(width[c] - displayWidth(values[c]) + 2, ' ');
        }
        out << text << '\n';
    };
    line(heading);
    for (const auto& row : cells) line(row);
}

}  // namespace

std::optional<OutputFormat> parseOutputFormat(std::string_view name) {
    if (name == "table") return OutputFormat::Table;
    if (name == "json") return OutputFormat::Json;
    if (name == "csv") return OutputFormat::Csv;
    return std::nullopt;
}

OutputFormat defaultOutputFormat(bool toTerminal) {
    return toTerminal ? OutputFormat::Table : OutputFormat::Csv;
}

void writeDevices(std::ostream& out, const std::vector<DeviceRecord>& devices, OutputFormat format,
                  bool toTerminal) {
    switch (format) {
        case OutputFormat::Table:
            writeTable(out, devices);
            break;
        case OutputFormat::Json:
            out << devicesAsJson(devices, JsonFields::WithModelCode);
            break;
        case OutputFormat::Csv:
            out << devicesAsCsv(devices, toTerminal ? CsvControls::MakeVisible : CsvControls::Keep);
            break;
    }
}

}  // namespace zelk::cli
