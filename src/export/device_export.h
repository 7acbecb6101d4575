// A device list as a file: CSV (RFC 4180) and JSON with the columns ip, mac, name,
// product, mask, gateway (and label, note: below), then warning, one row or object per device
// in the order given (JSON has "warning" only for a device that has one). zelkctl prints these
// and the window saves them, so both write the same bytes for the same devices.
//
// Names and model names are device data (any bytes): they are made valid UTF-8 first, as
// the window shows them, then quoted or escaped for the format (export/device_text.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/safe_text.h"
#include "protocol/device_record.h"

namespace zelk {

// What every output says of a device for which another, different reply came in the same
// discovery pass (DeviceRecord::conflictingReply).
inline constexpr char kConflictingReplyWarning[] = "two devices answered for this MAC";
// kConflictingReplyWarning for a flagged record, else empty.
const char* warningOf(const DeviceRecord& record);

// One device's texts as every output shows them; warning as warningOf.
struct DeviceTexts {
    std::string ip, mac, name, product, mask, gateway;
    int modelCode;
    std::string warning;
};
DeviceTexts deviceTexts(const DeviceRecord& record);

// zelkctl's JSON carries the model's number too.
enum class JsonFields { Columns, WithModelCode };

// The user's own texts for a device (the device book's label and note; valid UTF-8), empty
// for none. With a lookup the files gain the column label (CSV) or the fields label and
// note (JSON), after the others; without one they are as before.
struct UserTexts {
    std::string_view label, note;
};
using UserTextsOf = std::function<UserTexts(const MacAddress&)>;
// The names of the adapters a device answered on (DeviceRecord::answeredOn), separated by a
// space. Given, the files gain the column (CSV) or field (JSON) adapter, after the others.
using AdapterNamesOf = std::function<std::string(std::uint32_t answeredOn)>;

// A heading line, then one line per device; every line ends in CRLF, as RFC 4180 has it.
// The texts' cells are those of export/safe_text.h.
std::string devicesAsCsv(const std::vector<DeviceRecord>& devices, CsvCells cells,
                         const UserTextsOf& userTexts = {}, const AdapterNamesOf& adapters = {});
// An array of objects, one per line; "[]" for none. Ends in a line feed.
std::string devicesAsJson(const std::vector<DeviceRecord>& devices, JsonFields fields,
                          const UserTextsOf& userTexts = {}, const AdapterNamesOf& adapters = {});

// The same bytes a piece at a time, appended to out with no allocation per field, for a
// writer that passes out on as it fills: the heading (CSV) or the opening (JSON), each
// device's line, then the end (JSON; count is how many devices there were).
// userTexts: the device's own texts, or null for files without them; adapter likewise.
void appendCsvHeading(std::string& out, bool withLabel, bool withAdapter = false);
void appendCsvRow(std::string& out, const DeviceRecord& record, CsvCells cells,
                  const UserTexts* userTexts, const std::string* adapter = nullptr);
void appendJsonOpening(std::string& out, std::size_t count);
void appendJsonRow(std::string& out, const DeviceRecord& record, JsonFields fields,
                   const UserTexts* userTexts, bool last, const std::string* adapter = nullptr);
void appendJsonEnd(std::string& out, std::size_t count);

}  // namespace zelk
