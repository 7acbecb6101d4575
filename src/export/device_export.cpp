/*
 * Writes device lists as CSV or JSON and gives a single record's fields as separate texts. The two
 * list functions reserve space, then call the smaller append functions in order: heading or
 * opening, one row per device, and for JSON the end. Those pieces share no state, so a caller who
 * uses them directly must keep that order and make the same choice of optional columns throughout.
 * Labels, notes and adapter names come from callbacks, and a callback that is not set removes its
 * fields altogether.
 */
#include "export/device_export.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "export/device_fields.h"
#include "export/device_text.h"

namespace zelk {
namespace {

using namespace std::string_view_literals;

// Reserving a typical row's size up front keeps a list of thousands to one allocation.
constexpr std::size_t kTypicalRowBytes = 128;

// The keys with their lengths: appending a C text measures it first, a row's worth of times.
constexpr auto kKeys = [] {
    // Built at compile time and indexed by the value of DeviceField, so kDeviceFields must list
    // its entries in the order of the enumerators; otherwise columns would get each other's names.
    std::array<std::string_view, std::size(kDeviceFields)> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = kDeviceFields[i].key;
    return keys;
}();

void appendKey(std::string& out, DeviceField field) {
    out += kKeys[static_cast<std::size_t>(field)];
}

// A JSON object's member name and separator: , "key": (the first without the comma).
void appendJsonKey(std::string& out, DeviceField field, bool first = false) {
    out += first ? "\""sv : ", \""sv;
    out += kKeys[static_cast<std::size_t>(field)];
    out += "\": "sv;
}

}  // namespace

DeviceTexts deviceTexts(const DeviceRecord& record) {
    // One buffer serves all fields in turn. Each text is copied out before the next is made, and a
    // braced list is evaluated from left to right. Only the name and product go through
    // toValidUtf8.
    FieldTextBuffer buffer;
    const auto text = [&](DeviceField field) {
        return std::string(recordText(record, field, buffer));
    };
    return {text(DeviceField::Ip),
            text(DeviceField::Mac),
            toValidUtf8(recordText(record, DeviceField::Name, buffer)),
            toValidUtf8(recordText(record, DeviceField::Product, buffer)),
            text(DeviceField::Mask),
            text(DeviceField::Gateway),
            record.modelCode,
            warningOf(record)};
}

const char* warningOf(const DeviceRecord& record) {
    // No conflict gives an empty text, not null, so the result can be used as a string without a
    // check.
    return record.conflictingReply ? kConflictingReplyWarning : "";
}

std::string devicesAsCsv(const std::vector<DeviceRecord>& devices, CsvCells cells,
                         const UserTextsOf& userTexts, const AdapterNamesOf& adapters) {
    std::string out;
    // One more than the devices, for the heading: 3 devices reserve 4 * 128 = 512 bytes. Longer
    // rows only cost a further allocation.
    out.reserve((devices.size() + 1) * kTypicalRowBytes);
    // Heading and rows decide on the optional columns by the same two callbacks, which keeps their
    // number of cells equal.
    appendCsvHeading(out, static_cast<bool>(userTexts), static_cast<bool>(adapters));
    std::string adapter;
    for (const DeviceRecord& record : devices) {
        const UserTexts texts = userTexts ? userTexts(record.mac) : UserTexts{};
        if (adapters) adapter = adapters(record.answeredOn);
        // A null pointer leaves the column out, while an empty label still gives an empty cell.
        appendCsvRow(out, record, cells, userTexts ? &texts : nullptr,
                     adapters ? &adapter : nullptr);
    }
    return out;
}

std::string devicesAsJson(const std::vector<DeviceRecord>& devices, JsonFields fields,
                          const UserTextsOf& userTexts, const AdapterNamesOf& adapters) {
    std::string out;
    // JSON repeats the keys in each row, so half as much again is reserved: 10 devices give 10 *
    // 128 * 3 / 2 + 3 = 1923. For an empty list the 3 is exactly "[]" and its line break.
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
    // This order, with the label before the warning and the adapter last, must match appendCsvRow,
    // which writes its cells without looking at the heading.
    for (DeviceField field : {DeviceField::Ip, DeviceField::Mac, DeviceField::Name,
                              DeviceField::Product, DeviceField::Mask, DeviceField::Gateway}) {
        if (field != DeviceField::Ip) out += ',';
        appendKey(out, field);
    }
    if (withLabel) {
        out += ',';
        appendKey(out, DeviceField::Label);
    }
    out += ',';
    appendKey(out, DeviceField::Warning);
    if (withAdapter) {
        out += ',';
        appendKey(out, DeviceField::Adapter);
    }
    out += "\r\n";
}

void appendCsvRow(std::string& out, const DeviceRecord& record, CsvCells cells,
                  const UserTexts* userTexts, const std::string* adapter) {
    FieldTextBuffer buffer;
    // Addresses and the MAC need no quoting.
    out += recordText(record, DeviceField::Ip, buffer);
    out += ',';
    out += recordText(record, DeviceField::Mac, buffer);
    out += ',';
    // Name, product, label and adapter can hold commas or quotes, so they go through
    // appendCsvField, which is also told how to treat cells.
    appendCsvField(out, recordText(record, DeviceField::Name, buffer), cells);
    out += ',';
    appendCsvField(out, recordText(record, DeviceField::Product, buffer), cells);
    out += ',';
    out += recordText(record, DeviceField::Mask, buffer);
    out += ',';
    out += recordText(record, DeviceField::Gateway, buffer);
    if (userTexts) {
        out += ',';
        appendCsvField(out, userTexts->label, cells);
    }
    out += ',';
    // Appended without quoting, so the warning's text must stay free of commas, quotes and line
    // breaks.
    out += recordText(record, DeviceField::Warning, buffer);
    if (adapter) {
        out += ',';
        appendCsvField(out, *adapter, cells);
    }
    out += "\r\n";
}

void appendJsonOpening(std::string& out, std::size_t count) {
    // An empty list stays on one line: "[" here and "]" from appendJsonEnd make "[]".
    out += count == 0 ? "[" : "[\n";
}

void appendJsonRow(std::string& out, const DeviceRecord& record, JsonFields fields,
                   const UserTexts* userTexts, bool last, const std::string* adapter) {
    FieldTextBuffer buffer;
    // For fields written as they are between quotes; a text that may hold quotes or control
    // characters has to use escaped instead.
    const auto plain = [&](DeviceField field, bool first = false) {
        appendJsonKey(out, field, first);
        out += '"';
        out += recordText(record, field, buffer);  // addresses and the MAC need no escapes
        out += '"';
    };
    const auto escaped = [&](DeviceField field, std::string_view text) {
        appendJsonKey(out, field);
        appendJsonString(out, text);
    };
    out += "  {"sv;
    plain(DeviceField::Ip, true);
    plain(DeviceField::Mac);
    escaped(DeviceField::Name, recordText(record, DeviceField::Name, buffer));
    escaped(DeviceField::Product, recordText(record, DeviceField::Product, buffer));
    if (fields == JsonFields::WithModelCode) {
        out += ", \"model_code\": "sv;
        const unsigned code = record.modelCode;
        // Writes the number digit by digit without leading zeros: 207 gives 2, then 20 % 10 = 0,
        // then 7, and 0 gives "0". The hundreds are one digit, so this holds up to 999.
        if (code >= 100) out += static_cast<char>('0' + code / 100);
        if (code >= 10) out += static_cast<char>('0' + code / 10 % 10);
        out += static_cast<char>('0' + code % 10);
    }
    plain(DeviceField::Mask);
    plain(DeviceField::Gateway);
    // JSON carries the note as well as the label; the CSV row has only the label.
    if (userTexts) {
        escaped(DeviceField::Label, userTexts->label);
        escaped(DeviceField::Note, userTexts->note);
    }
    // Present only on a conflict, unlike the CSV column, so readers of the JSON must take this
    // member as optional.
    if (record.conflictingReply) escaped(DeviceField::Warning, kConflictingReplyWarning);
    if (adapter) escaped(DeviceField::Adapter, *adapter);
    // JSON allows no comma after the last element, so the caller has to know which row is the
    // last.
    out += last ? "}\n"sv : "},\n"sv;
}

void appendJsonEnd(std::string& out, std::size_t) {
    // The same for any count, as the opening or the last row has already settled the line break
    // before the bracket.
    out += "]\n";
}

}  // namespace zelk
