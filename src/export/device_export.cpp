#include "export/device_export.h"

#include <cstring>

#include "export/device_text.h"

namespace zelk {
namespace {

std::string dotted(std::uint32_t networkOrder) {
    char text[kIpv4TextSize];
    return formatIpv4(networkOrder, text);
}

// Reserving a typical row's size up front keeps a list of thousands to one allocation.
constexpr std::size_t kTypicalRowBytes = 128;

}  // namespace

// The record's name holds at most 254 bytes and a NUL; it is read up to the NUL or its end.
DeviceTexts deviceTexts(const DeviceRecord& record) {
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

std::string devicesAsCsv(const std::vector<DeviceRecord>& devices, CsvControls controls,
                         const AdapterNamer& adapters) {
    const bool visible = controls == CsvControls::MakeVisible;
    std::string out;
    out.reserve((devices.size() + 1) * kTypicalRowBytes);
    out += adapters ? "ip,mac,name,product,mask,gateway,adapter\r\n"
                    : "ip,mac,name,product,mask,gateway\r\n";
    for (const DeviceRecord& record : devices) {
        const DeviceTexts row = deviceTexts(record);
        out += row.ip;
        out += ',';
        out += row.mac;
        out += ',';
        out += csvField(row.name, visible);
        out += ',';
        out += csvField(row.product, visible);
        out += ',';
        out += row.mask;
        out += ',';
        out += row.gateway;
        if (adapters) {
            out += ',';
            out += csvField(toValidUtf8(adapters(record.answeredOn)), visible);
        }
        out += "\r\n";
    }
    return out;
}

std::string devicesAsJson(const std::vector<DeviceRecord>& devices, JsonFields fields,
                          const AdapterNamer& adapters) {
    if (devices.empty()) return "[]\n";
    std::string out;
    out.reserve(devices.size() * kTypicalRowBytes * 3 / 2);
    out += "[\n";
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const DeviceTexts row = deviceTexts(devices[i]);
        out += "  {\"ip\": " + jsonString(row.ip) + ", \"mac\": " + jsonString(row.mac) +
               ", \"name\": " + jsonString(row.name) + ", \"product\": " + jsonString(row.product);
        if (fields == JsonFields::WithModelCode)
            out += ", \"model_code\": " + std::to_string(row.modelCode);
        out += ", \"mask\": " + jsonString(row.mask) + ", \"gateway\": " + jsonString(row.gateway);
        if (adapters)
            out += ", \"adapter\": " + jsonString(toValidUtf8(adapters(devices[i].answeredOn)));
        out += i + 1 < devices.size() ? "},\n" : "}\n";
    }
    out += "]\n";
    return out;
}

}  // namespace zelk
