/*
 * Turns the text of a provisioning CSV into checked rows and line-numbered errors, and writes rows
 * back as such a text. Parsing runs in stages: readCsv splits the text into records, readHeading
 * maps the known columns to their positions, then readRow converts each later record and
 * DuplicateCheck compares it with the rows before it. The stages append to one shared error list:
 * a fault in the quoting or the heading ends the parse before any row is read, while a bad row is
 * passed over so that the rest are still checked. Rows can therefore stand beside errors in the
 * result.
 */
#include "export/provision_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "protocol/address_text.h"
#include "protocol/device_address_check.h"
#include "protocol/device_record.h"

namespace zelk {
namespace {

// line is where the record begins. A quoted field with line breaks stretches a record over several
// lines, so the line can't be worked out from the record's index.
struct CsvRecord {
    int line;
    std::vector<std::string> fields;
};

// The rest of a quoted field from just after its opening quote: doubled quotes are one,
// line breaks are kept (and counted). False when the quote is never closed.
bool readQuotedField(std::string_view text, std::size_t& i, int& line, std::string& field) {
    // i and line are the caller's own and move on with the reading. From a""b",c the field becomes
    // a"b and i is left on the comma.
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') {
            if (i < text.size() && text[i] == '"') {
                field += '"';
                ++i;
                continue;
            }
            return true;
        }
        // Only LF counts, so a CRLF inside the quotes is one line.
        if (c == '\n') ++line;
        field += c;
    }
    return false;
}

// RFC 4180 records; a quoted field may hold commas, doubled quotes and line breaks. Lines
// end in LF or CRLF; empty lines are skipped. A quote that is never closed is an error.
std::vector<CsvRecord> readCsv(std::string_view text, std::vector<std::string>& errors) {
    std::vector<CsvRecord> records;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        CsvRecord record{line, {}};
        std::string field;
        bool quotedField = false;
        for (;;) {
            // A quote opens a quoted field only as its first character; later in a bare field it
            // is ordinary text. After the closing quote the loop goes on to the comma or line end.
            if (i < text.size() && text[i] == '"' && field.empty() && !quotedField) {
                quotedField = true;
                // Kept because line moves on inside the quotes, and the error names the line of
                // the opening quote.
                const int opened = line;
                ++i;
                if (!readQuotedField(text, i, line, field)) {
                    errors.push_back("line " + std::to_string(opened) +
                                     ": a quoted field is never closed");
                    return records;
                }
                continue;
            }
            // The end of the text also ends a field, so the last line needs no line break. A CR
            // without an LF after it is part of the field.
            if (i >= text.size() || text[i] == '\n' || text[i] == ',' ||
                (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                record.fields.push_back(std::move(field));
                field.clear();
                quotedField = false;
                // After a comma another field always follows, even at the end of the text: "a,b,"
                // gives three fields, the last empty.
                if (i < text.size() && text[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < text.size()) {
                    i += text[i] == '\r' ? 2 : 1;
                    ++line;
                }
                break;
            }
            field += text[i++];
        }
        // An empty line comes out as one empty field. A line of spaces does not count as blank and
        // stays a record.
        const bool blank = record.fields.size() == 1 && record.fields[0].empty();
        if (!blank) records.push_back(std::move(record));
    }
    return records;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Blank text is answered here, since substr throws when its start is npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string lowered(std::string text) {
    // The cast keeps bytes from 0x80 up from reaching tolower as negative values, which it does
    // not allow.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The values index both kColumnNames and ColumnPlaces, so the names must stay in this order and
// ColumnCount last.
enum Column { Mac, Ip, Mask, Gateway, ColumnCount };
constexpr std::array<const char*, ColumnCount> kColumnNames = {"mac", "ip", "mask", "gateway"};
// Where each known column is in a row; -1 when the heading leaves it out.
using ColumnPlaces = std::array<int, ColumnCount>;

// Columns may come in any order and case: "IP, Mac" gives at[Ip] = 0, at[Mac] = 1 and -1 for the
// other two. A fault does not stop the loop, so one pass reports them all.
ColumnPlaces readHeading(const CsvRecord& heading, std::vector<std::string>& errors) {
    ColumnPlaces at;
    at.fill(-1);
    for (std::size_t k = 0; k < heading.fields.size(); ++k) {
        const std::string name = lowered(trimmed(heading.fields[k]));
        const auto known = std::find(kColumnNames.begin(), kColumnNames.end(), name);
        if (known == kColumnNames.end()) {
            errors.push_back("line " + std::to_string(heading.line) + ": unknown column \"" + name +
                             "\" (the heading is mac,ip,mask,gateway)");
        } else if (at[known - kColumnNames.begin()] >= 0) {
            errors.push_back("line " + std::to_string(heading.line) + ": column " + name +
                             " named twice");
        } else {
            at[known - kColumnNames.begin()] = static_cast<int>(k);
        }
    }
    if (at[Mac] < 0 || at[Ip] < 0)
        errors.push_back("line " + std::to_string(heading.line) +
                         ": the heading needs the columns mac and ip (mac,ip,mask,gateway)");
    return at;
}

// One row's cells; false (with the errors added) when any of them is wrong.
bool readRow(const CsvRecord& record, const ColumnPlaces& at, std::size_t headingFields,
             ProvisionRow& row, std::vector<std::string>& errors) {
    const std::string where = "line " + std::to_string(record.line) + ": ";
    // Must come before cell is used: positions in at are below headingFields, so equal counts keep
    // its indexing in range. An empty mask or gateway still needs its comma.
    if (record.fields.size() != headingFields) {
        errors.push_back(where + std::to_string(record.fields.size()) +
                         " fields where the heading has " + std::to_string(headingFields));
        return false;
    }
    // A column missing from the heading reads like an empty cell, so the checks below treat both
    // alike.
    auto cell = [&](Column column) {
        return at[column] < 0 ? std::string() : trimmed(record.fields[at[column]]);
    };
    // The list may already hold errors of earlier rows, so this row is judged by whether the list
    // grew.
    const std::size_t before = errors.size();
    row = {record.line, {}, {}, 0, std::nullopt, std::nullopt};
    const std::string macText = cell(Mac);
    if (const auto mac = parseMac(macText)) {
        row.mac = *mac;
        row.macText = macString(*mac);
    } else {
        errors.push_back(where + macFaultMessage(macText));
    }
    const std::string ipText = cell(Ip), maskText = cell(Mask), gatewayText = cell(Gateway);
    const DeviceAddressTexts texts{ipText, maskText, gatewayText};
    const CheckedDeviceAddresses addresses = checkDeviceAddresses(texts, AddressEntry::Command);
    for (const AddressFault& fault : addresses.faults)
        errors.push_back(where + addressFaultMessage(fault, texts));
    row.ip = addresses.ip;
    row.mask = addresses.mask;
    row.gateway = addresses.gateway;
    return errors.size() == before;
}

// Each MAC and each address once in the file.
class DuplicateCheck {
  public:
    // emplace keeps the first entry, so a third use of a MAC still names the line of the first.
    // The keys come from the parsed values, not from the cell's spelling. A row refused for its
    // address has already entered its MAC.
    bool fresh(const ProvisionRow& row, const std::string& ipCell,
               std::vector<std::string>& errors) {
        const std::string where = "line " + std::to_string(row.line) + ": ";
        if (const auto [seen, fresh] = m_lineOfMac.emplace(row.macText, row.line); !fresh) {
            errors.push_back(where + row.macText + " is already on line " +
                             std::to_string(seen->second));
            return false;
        }
        if (const auto [seen, fresh] = m_lineOfIp.emplace(row.ip, row.line); !fresh) {
            errors.push_back(where + "the address " + ipCell.substr(0, ipCell.find('/')) +
                             " is already given on line " + std::to_string(seen->second));
            return false;
        }
        return true;
    }

  private:
    std::map<std::string, int> m_lineOfMac;
    std::map<std::uint32_t, int> m_lineOfIp;
};

}  // namespace

ProvisionFile parseProvisionFile(std::string_view text) {
    ProvisionFile file;
    // Left in place, the mark would stick to the first column name and make it unknown.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Counted before the parse: every line of a huge file would otherwise get its own error.
    if (const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        lines > kMaxProvisionRows + 1) {
        // 65537 line feeds still pass: the heading and 65536 rows, each with its line end. Empty
        // lines and breaks inside quotes count too.
        file.errors.push_back("the file has more than " + std::to_string(kMaxProvisionRows) +
                              " rows (" + std::to_string(lines) + " lines)");
        return file;
    }
    const std::vector<CsvRecord> records = readCsv(text, file.errors);
    if (records.empty()) {
        // A quote left open in the heading also gives no records, but has its own error already.
        if (file.errors.empty()) file.errors.push_back("line 1: the file has no heading line");
        return file;
    }
    const CsvRecord& heading = records.front();
    const ColumnPlaces at = readHeading(heading, file.errors);
    // This also stops on a quote left open further down, though the records before it were read.
    if (!file.errors.empty()) return file;

    DuplicateCheck duplicates;
    for (std::size_t r = 1; r < records.size(); ++r) {
        ProvisionRow row;
        if (!readRow(records[r], at, heading.fields.size(), row, file.errors)) continue;
        // at[Ip] is not negative here, as readHeading reports a heading without ip.
        if (duplicates.fresh(row, trimmed(records[r].fields[at[Ip]]), file.errors))
            file.rows.push_back(row);
    }
    if (file.errors.empty() && file.rows.empty())
        file.errors.push_back("line " + std::to_string(heading.line) +
                              ": the file lists no devices after its heading");
    return file;
}

std::string provisionFileText(const std::vector<ProvisionRow>& rows) {
    std::string text = "mac,ip,mask,gateway\r\n";
    // One buffer serves all three addresses, because each text is appended before the next is
    // formatted.
    char address[kIpv4TextSize];
    char mac[kMacTextSize];
    for (const ProvisionRow& row : rows) {
        text += formatMac(row.mac, mac);
        text += ',';
        text += formatIpv4(row.ip, address);
        text += ',';
        // An absent value leaves its cell empty but keeps the comma, so the row has the four
        // fields readRow counts.
        if (row.mask) text += formatIpv4(*row.mask, address);
        text += ',';
        if (row.gateway) text += formatIpv4(*row.gateway, address);
        text += "\r\n";
    }
    return text;
}

}  // namespace zelk
