#include "cli/device_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "export/device_export.h"
#include "export/device_text.h"

namespace zelk::cli {
namespace {

void writeTable(std::ostream& out, const std::vector<DeviceRecord>& devices) {
    // The window's column headings; a warning column only when a device has one.
    const bool warnings = std::any_of(devices.begin(), devices.end(),
                                      [](const DeviceRecord& d) { return d.conflictingReply; });
    const std::size_t columns = warnings ? 5 : 4;
    std::array<std::string, 5> heading = {"IP address", "MAC address", "Name", "Product",
                                          "Warning"};
    std::vector<std::array<std::string, 5>> cells;
    std::array<std::size_t, 5> width{};
    for (std::size_t c = 0; c < columns; ++c) width[c] = displayWidth(heading[c]);
    for (const DeviceRecord& record : devices) {
        const DeviceTexts row = deviceTexts(record);
        cells.push_back(
            {row.ip, row.mac, visibleText(row.name), visibleText(row.product), row.warning});
        for (std::size_t c = 0; c < columns; ++c)
            width[c] = std::max(width[c], displayWidth(cells.back()[c]));
    }
    auto line = [&](const std::array<std::string, 5>& values) {
        std::string text;
        for (std::size_t c = 0; c < columns; ++c) {
            text += values[c];
            if (c + 1 < columns) text.append(width[c] - displayWidth(values[c]) + 2, ' ');
        }
        // A last cell that is empty leaves no blanks behind.
        while (!text.empty() && text.back() == ' ') text.pop_back();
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
