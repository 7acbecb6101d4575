// A device list as a file: CSV (RFC 4180) and JSON with the columns ip, mac, name,
// product, mask, gateway, one row or object per device in the order given. zelkctl prints
// these and the window saves them, so both write the same bytes for the same devices.
//
// Names and model names are device data (any bytes): they are made valid UTF-8 first, as
// the window shows them, then quoted or escaped for the format (export/device_text.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/device_record.h"

namespace zelk {

// One device's texts as every output shows them.
struct DeviceTexts {
    std::string ip, mac, name, product, mask, gateway;
    int modelCode;
};
DeviceTexts deviceTexts(const DeviceRecord& record);

// Control characters in a CSV field: kept as data (a file), or shown as escapes (a
// terminal, where they would otherwise act).
enum class CsvControls { Keep, MakeVisible };
// zelkctl's JSON carries the model's number too.
enum class JsonFields { Columns, WithModelCode };

// The names of the adapters a device answered on (DeviceRecord::answeredOn), separated by
// a space; given, the outputs gain an "adapter" column after the others.
using AdapterNamer = std::function<std::string(std::uint32_t answeredOn)>;

// A heading line, then one line per device; every line ends in CRLF, as RFC 4180 has it.
std::string devicesAsCsv(const std::vector<DeviceRecord>& devices, CsvControls controls,
                         const AdapterNamer& adapters = {});
// An array of objects, one per line; "[]" for none. Ends in a line feed.
std::string devicesAsJson(const std::vector<DeviceRecord>& devices, JsonFields fields,
                          const AdapterNamer& adapters = {});

}  // namespace zelk
