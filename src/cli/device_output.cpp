#include "cli/device_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "export/device_export.h"
#include "export/device_text.h"

namespace zelk::cli {
namespace {

void writeTable(std::ostream& out, const std::vector<DeviceRecord>& devices,
                const AdapterNamer& adapters) {
    // The window's column headings.
    std::vector<std::string> heading = {"IP address", "MAC address", "Name", "Product"};
    if (adapters) heading.push_back("Adapter");
    const std::size_t columns = heading.size();
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> width(columns);
    for (std::size_t c = 0; c < columns; ++c) width[c] = displayWidth(heading[c]);
    for (const DeviceRecord& record : devices) {
        const DeviceTexts row = deviceTexts(record);
        cells.push_back({row.ip, row.mac, visibleText(row.name), visibleText(row.product)});
        if (adapters) cells.back().push_back(visibleText(toValidUtf8(adapters(record.answeredOn))));
        for (std::size_t c = 0; c < columns; ++c)
            width[c] = std::max(width[c], displayWidth(cells.back()[c]));
    }
    auto line = [&](const std::vector<std::string>& values) {
        std::string text;
        for (std::size_t c = 0; c < columns; ++c) {
            text += values[c];
            if (c + 1 < columns) text.append(width[c] - displayWidth(values[c]) + 2, ' ');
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
                  bool toTerminal, const AdapterNamer& adapters) {
    switch (format) {
        case OutputFormat::Table:
            writeTable(out, devices, adapters);
            break;
        case OutputFormat::Json:
            out << devicesAsJson(devices, JsonFields::WithModelCode, adapters);
            break;
        case OutputFormat::Csv:
            out << devicesAsCsv(devices, toTerminal ? CsvControls::MakeVisible : CsvControls::Keep,
                                adapters);
            break;
    }
}

}  // namespace zelk::cli
