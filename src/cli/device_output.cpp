#include "cli/device_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "export/device_export.h"
#include "export/device_text.h"

namespace zelk::cli {
namespace {

void writeTable(std::ostream& out, std::span<const DeviceRecord* const> devices) {
    // The window's column headings.
    std::array<std::string, 4> heading = {"IP address", "MAC address", "Name", "Product"};
    std::vector<std::array<std::string, 4>> cells;
    std::array<std::size_t, 4> width{};
    for (int c = 0; c < 4; ++c) width[c] = displayWidth(heading[c]);
    for (const DeviceRecord* record : devices) {
        const DeviceTexts row = deviceTexts(*record);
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

// Passed on to out whenever this much is waiting: the output of any number of devices costs
// one buffer, not a copy of its whole text.
constexpr std::size_t kFlushBytes = 64 * 1024;

template <typename AppendRow>
void writeBuffered(std::ostream& out, std::string& buffer, std::size_t count, AppendRow appendRow) {
    for (std::size_t i = 0; i < count; ++i) {
        appendRow(i);
        if (buffer.size() >= kFlushBytes) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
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

void writeDevices(std::ostream& out, std::span<const DeviceRecord* const> devices,
                  OutputFormat format, bool toTerminal) {
    if (format == OutputFormat::Table) {
        writeTable(out, devices);
        return;
    }
    std::string buffer;
    buffer.reserve(kFlushBytes + 4096);
    const std::size_t count = devices.size();
    if (format == OutputFormat::Json) {
        appendJsonOpening(buffer, count);
        writeBuffered(out, buffer, count, [&](std::size_t i) {
            appendJsonRow(buffer, *devices[i], JsonFields::WithModelCode, i + 1 == count);
        });
        appendJsonEnd(buffer, count);
    } else {
        const CsvControls controls = toTerminal ? CsvControls::MakeVisible : CsvControls::Keep;
        appendCsvHeading(buffer);
        writeBuffered(out, buffer, count,
                      [&](std::size_t i) { appendCsvRow(buffer, *devices[i], controls); });
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

void writeDevices(std::ostream& out, const std::vector<DeviceRecord>& devices, OutputFormat format,
                  bool toTerminal) {
    std::vector<const DeviceRecord*> rows;
    rows.reserve(devices.size());
    for (const DeviceRecord& record : devices) rows.push_back(&record);
    writeDevices(out, rows, format, toTerminal);
}

}  // namespace zelk::cli
