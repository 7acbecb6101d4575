#include "export/device_export.h"

#include <cstdio>
#include <cstring>

#include "export/device_text.h"

namespace zelk {
namespace {

// Reserving a typical row's size up front keeps a list of thousands to one allocation.
constexpr std::size_t kTypicalRowBytes = 128;

// The record's name holds at most 254 bytes and a NUL; it is read up to the NUL or its end.
std::string_view nameOf(const DeviceRecord& record) {
    return {record.name, strnlen(record.name, sizeof record.name)};
}

}  // namespace

DeviceTexts deviceTexts(const DeviceRecord& record) {
    char mac[kMacTextSize];
    const char* product = modelName(record);
    return {ipv4String(record.ip),
            formatMac(record.mac, mac),
            toValidUtf8(nameOf(record)),
            toValidUtf8(product ? product : ""),
            ipv4String(record.mask),
            ipv4String(record.gateway),
            record.modelCode,
            warningOf(record)};
}

const char* warningOf(const DeviceRecord& record) {
    return record.conflictingReply ? kConflictingReplyWarning : "";
}

std::string devicesAsCsv(const std::vector<DeviceRecord>& devices, CsvCells cells,
                         const UserTextsOf& userTexts, const AdapterNamesOf& adapters) {
    std::string out;
    out.reserve((devices.size() + 1) * kTypicalRowBytes);
    appendCsvHeading(out, static_cast<bool>(userTexts), static_cast<bool>(adapters));
    std::string adapter;
    for (const DeviceRecord& record : devices) {
        const UserTexts texts = userTexts ? userTexts(record.mac) : UserTexts{};
        if (adapters) adapter = adapters(record.answeredOn);
        appendCsvRow(out, record, cells, userTexts ? &texts : nullptr,
                     adapters ? &adapter : nullptr);
    }
    return out;
}

std::string devicesAsJson(const std::vector<DeviceRecord>& devices, JsonFields fields,
                          const UserTextsOf& userTexts, const AdapterNamesOf& adapters) {
    std::string out;
    out.reserve(devices.size() * kTypicalRowBytes * 3 / 2 + 3);
    appendJsonOpening(out, devices.size());
    std::string adapter;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const UserTexts texts = userTexts ? userTexts(devices[i].mac) : UserTexts{};
        if (adapters) adapter = adapters(devices[i].answeredOn);
        appendJsonRow(out, devices[i], fields, userTexts ? &texts : nullptr,
                      i + 1 == devices.size(), adapters ? &adapter : nullptr);
    }
    appendJsonEnd(out, devices.size());
    return out;
}

void appendCsvHeading(std::string& out, bool withLabel, bool withAdapter) {
    out += "ip,mac,name,product,mask,gateway";
    if (withLabel) out += ",label";
    out += ",warning";
    if (withAdapter) out += ",adapter";
    out += "\r\n";
}

void appendCsvRow(std::string& out, const DeviceRecord& record, CsvCells cells,
                  const UserTexts* userTexts, const std::string* adapter) {
    char text[kMacTextSize > kIpv4TextSize ? kMacTextSize : kIpv4TextSize];
    const char* product = modelName(record);
    out += formatIpv4(record.ip, text);
    out += ',';
    out += formatMac(record.mac, text);
    out += ',';
    appendCsvField(out, nameOf(record), cells);
    out += ',';
    appendCsvField(out, product ? product : "", cells);
    out += ',';
    out += formatIpv4(record.mask, text);
    out += ',';
    out += formatIpv4(record.gateway, text);
    if (userTexts) {
        out += ',';
        appendCsvField(out, userTexts->label, cells);
    }
    out += ',';
    out += warningOf(record);
    if (adapter) {
        out += ',';
        appendCsvField(out, *adapter, cells);
    }
    out += "\r\n";
}

void appendJsonOpening(std::string& out, std::size_t count) {
    out += count == 0 ? "[" : "[\n";
}

void appendJsonRow(std::string& out, const DeviceRecord& record, JsonFields fields,
                   const UserTexts* userTexts, bool last, const std::string* adapter) {
    char text[kMacTextSize > kIpv4TextSize ? kMacTextSize : kIpv4TextSize];
    const char* product = modelName(record);
    const auto quoted = [&](const char* plain) {
        out += '"';
        out += plain;  // addresses and the MAC need no escapes
        out += '"';
    };
    out += "  {\"ip\": ";
    quoted(formatIpv4(record.ip, text));
    out += ", \"mac\": ";
    quoted(formatMac(record.mac, text));
    out += ", \"name\": ";
    appendJsonString(out, nameOf(record));
    out += ", \"product\": ";
    appendJsonString(out, product ? product : "");
    if (fields == JsonFields::WithModelCode) {
        out += ", \"model_code\": ";
        std::snprintf(text, sizeof text, "%d", record.modelCode);
        out += text;
    }
    out += ", \"mask\": ";
    quoted(formatIpv4(record.mask, text));
    out += ", \"gateway\": ";
    quoted(formatIpv4(record.gateway, text));
    if (userTexts) {
        out += ", \"label\": ";
        appendJsonString(out, userTexts->label);
        out += ", \"note\": ";
        appendJsonString(out, userTexts->note);
    }
    if (record.conflictingReply) {
        out += ", \"warning\": ";
        appendJsonString(out, kConflictingReplyWarning);
    }
    if (adapter) {
        out += ", \"adapter\": ";
        appendJsonString(out, *adapter);
    }
    out += last ? "}\n" : "},\n";
}

void appendJsonEnd(std::string& out, std::size_t) {
    out += "]\n";
}

}  // namespace zelk
