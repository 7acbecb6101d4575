#include "cli/device_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "book/device_book.h"
#include "export/device_export.h"
#include "export/device_text.h"

namespace zelk::cli {
namespace {

void writeTable(std::ostream& out, const std::vector<DeviceRecord>& devices,
                const DeviceBook* book) {
    // The window's column headings.
    constexpr int kMostColumns = 5;
    const int columns = book ? kMostColumns : 4;
    std::array<std::string, kMostColumns> heading = {"IP address", "MAC address", "Name", "Product",
                                                     "Label"};
    std::vector<std::array<std::string, kMostColumns>> cells;
    std::array<std::size_t, kMostColumns> width{};
    for (int c = 0; c < columns; ++c) width[c] = displayWidth(heading[c]);
    for (const DeviceRecord& record : devices) {
        const DeviceTexts row = deviceTexts(record);
        cells.push_back({row.ip, row.mac, visibleText(row.name), visibleText(row.product),
                         book ? visibleText(book->labelOf(record.mac)) : std::string()});
        for (int c = 0; c < columns; ++c)
            width[c] = std::max(width[c], displayWidth(cells.back()[c]));
    }
    auto line = [&](const std::array<std::string, kMostColumns>& values) {
        std::string text;
        for (int c = 0; c < columns; ++c) {
            text += values[c];
            if (c < columns - 1) text.append(width[c] - displayWidth(values[c]) + 2, ' ');
        }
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

UserTextsOf userTextsIn(const DeviceBook& book) {
    return [&book](const MacAddress& mac) -> UserTexts {
        const BookEntry* entry = book.find(mac);
        return entry ? UserTexts{entry->label, entry->note} : UserTexts{};
    };
}

void writeDevices(std::ostream& out, const std::vector<DeviceRecord>& devices, OutputFormat format,
                  bool toTerminal, const DeviceBook* book) {
    const UserTextsOf texts = book ? userTextsIn(*book) : UserTextsOf();
    switch (format) {
        case OutputFormat::Table:
            writeTable(out, devices, book);
            break;
        case OutputFormat::Json:
            out << devicesAsJson(devices, JsonFields::WithModelCode, texts);
            break;
        case OutputFormat::Csv:
            out << devicesAsCsv(devices, toTerminal ? CsvControls::MakeVisible : CsvControls::Keep,
                                texts);
            break;
    }
}

}  // namespace zelk::cli
