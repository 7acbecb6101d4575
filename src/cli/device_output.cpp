#include "cli/device_output.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "cli/device_text.h"

namespace zelk::cli {
namespace {

struct DeviceTexts {
    std::string ip, mac, name, product, mask, gateway;
    int modelCode;
};

std::string dotted(std::uint32_t networkOrder) {
    char text[kIpv4TextSize];
    return formatIpv4(networkOrder, text);
}

// The record's name holds at most 254 bytes and a NUL; it is read up to the NUL or its end.
DeviceTexts textsOf(const DeviceRecord& record) {
    char mac[kMacTextSize];
    const char* product = modelName(record);
    return {dotted(record.ip),
            formatMac(record.mac, mac),
            toValidUtf8(std::string_view(record.name, strnlen(record.name, sizeof record.name))),
            toValidUtf8(product ? product : ""),
            dotted(record.mask),
            dotted(record.gateway),
            record.modelCode};
}

void writeTable(std::ostream& out, const std::vector<DeviceTexts>& rows) {
    // The window's column headings.
    std::array<std::string, 4> heading = {"IP address", "MAC address", "Name", "Product"};
    std::vector<std::array<std::string, 4>> cells;
    std::array<std::size_t, 4> width{};
    for (int c = 0; c < 4; ++c) width[c] = displayWidth(heading[c]);
    for (const DeviceTexts& row : rows) {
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

void writeJson(std::ostream& out, const std::vector<DeviceTexts>& rows) {
    if (rows.empty()) {
        out << "[]\n";
        return;
    }
    out << "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceTexts& row = rows[i];
        out << "  {\"ip\": " << jsonString(row.ip) << ", \"mac\": " << jsonString(row.mac)
            << ", \"name\": " << jsonString(row.name)
            << ", \"product\": " << jsonString(row.product) << ", \"model_code\": " << row.modelCode
            << ", \"mask\": " << jsonString(row.mask)
            << ", \"gateway\": " << jsonString(row.gateway)
            << (i + 1 < rows.size() ? "},\n" : "}\n");
    }
    out << "]\n";
}

void writeCsv(std::ostream& out, const std::vector<DeviceTexts>& rows, bool toTerminal) {
    // RFC 4180 ends every record with CRLF.
    out << "ip,mac,name,product,mask,gateway\r\n";
    for (const DeviceTexts& row : rows) {
        out << row.ip << ',' << row.mac << ',' << csvField(row.name, toTerminal) << ','
            << csvField(row.product, toTerminal) << ',' << row.mask << ',' << row.gateway << "\r\n";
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

void writeDevices(std::ostream& out, const std::vector<DeviceRecord>& devices, OutputFormat format,
                  bool toTerminal) {
    std::vector<DeviceTexts> rows;
    rows.reserve(devices.size());
    for (const DeviceRecord& record : devices) rows.push_back(textsOf(record));
    switch (format) {
        case OutputFormat::Table:
            writeTable(out, rows);
            break;
        case OutputFormat::Json:
            writeJson(out, rows);
            break;
        case OutputFormat::Csv:
            writeCsv(out, rows, toTerminal);
            break;
    }
}

}  // namespace zelk::cli
