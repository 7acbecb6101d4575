/*
 * Prints journal entries in one of three forms, chosen by writeHistory. The table is built in
 * memory first because its column widths depend on every row, while JSON and CSV are streamed
 * entry by entry. Text bound for the terminal goes through visibleText, and the other two use
 * their own quoting, jsonString and csvField.
 */
#include "cli/change_history.h"

#include <algorithm>
#include <array>
#include <string>

#include "export/device_text.h"
#include "protocol/address_text.h"
#include "protocol/device_record.h"

namespace zelk::cli {
namespace {

std::string settingsText(const JournalAddresses& a) {
    return ipv4String(a.ip) + " mask " + ipv4String(a.mask) + " gw " + ipv4String(a.gateway);
}

// Sizes the heading, the rows and the widths alike, so a new column must be added to the heading
// and to the cells together.
constexpr std::size_t kColumns = 6;

void writeTable(std::ostream& out, const std::vector<ChangeEntry>& entries) {
    const std::array<std::string, kColumns> heading = {"Time",   "MAC address", "Name",
                                                       "Before", "After",       "Result"};
    std::vector<std::array<std::string, kColumns>> cells;
    std::array<std::size_t, kColumns> width{};
    // Starting from the headings keeps a column at least as wide as its title, and an empty
    // journal still prints the heading line.
    for (std::size_t c = 0; c < kColumns; ++c) width[c] = displayWidth(heading[c]);
    for (const ChangeEntry& e : entries) {
        std::string result = visibleText(e.result);
        // The addresses seen share the Result cell, and are added before the widths are measured
        // so that they count.
        if (!e.seen.empty()) result += " (answers with " + visibleText(e.seen) + ")";
        cells.push_back({visibleText(e.time), macString(e.mac), visibleText(e.name),
                         settingsText(e.before), settingsText(e.after), result});
        for (std::size_t c = 0; c < kColumns; ++c)
            width[c] = std::max(width[c], displayWidth(cells.back()[c]));
    }
    auto line = [&](const std::array<std::string, kColumns>& values) {
        std::string text;
        for (std::size_t c = 0; c < kColumns; ++c) {
            text += values[c];
            // Pads by width on screen, not by bytes: "MAC address" takes 11 columns, so above a
            // 17-column MAC it gets 17 - 11 + 2 = 8 spaces. The width is the column's maximum, so
            // the subtraction cannot wrap. The last column gets no padding, which avoids trailing
            // blanks.
            if (c + 1 < kColumns) text.append(width[c] - displayWidth(values[c]) + 2, ' ');
        }
        out << text << '\n';
    };
    line(heading);
    for (const auto& row : cells) line(row);
}

// Unlike the table, each object carries seen even when it is empty, so scripts find the same keys
// in every entry. No entries give "[" and "]" alone, still a valid array.
void writeJson(std::ostream& out, const std::vector<ChangeEntry>& entries) {
    auto addresses = [](const JournalAddresses& a) {
        return "{\"ip\": " + jsonString(ipv4String(a.ip)) +
               ", \"mask\": " + jsonString(ipv4String(a.mask)) +
               ", \"gateway\": " + jsonString(ipv4String(a.gateway)) + "}";
    };
    out << "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ChangeEntry& e = entries[i];
        out << "  {\"time\": " << jsonString(e.time)
            << ", \"mac\": " << jsonString(macString(e.mac)) << ", \"name\": " << jsonString(e.name)
            << ", \"before\": " << addresses(e.before) << ", \"after\": " << addresses(e.after)
            << ", \"result\": " << jsonString(e.result) << ", \"seen\": " << jsonString(e.seen)
            << ", \"via\": " << jsonString(e.via) << (i + 1 < entries.size() ? "},\n" : "}\n");
    }
    out << "]\n";
}

// The plain ip, mask and gateway columns hold the values after the change, the _before ones those
// it replaced. Header and rows are written separately and must keep the same twelve fields in the
// same order.
void writeCsv(std::ostream& out, const std::vector<ChangeEntry>& entries) {
    out << "time,mac,name,ip_before,mask_before,gateway_before,ip,mask,gateway,result,seen,via\r\n";
    for (const ChangeEntry& e : entries) {
        // Text from the journal goes through csvField, since a comma or quote in a device name
        // would otherwise shift the columns.
        out << csvField(e.time) << ',' << macString(e.mac) << ',' << csvField(e.name) << ','
            << ipv4String(e.before.ip) << ',' << ipv4String(e.before.mask) << ','
            << ipv4String(e.before.gateway) << ',' << ipv4String(e.after.ip) << ','
            << ipv4String(e.after.mask) << ',' << ipv4String(e.after.gateway) << ','
            << csvField(e.result) << ',' << csvField(e.seen) << ',' << csvField(e.via) << "\r\n";
    }
}

}  // namespace

void writeHistory(std::ostream& out, const std::vector<ChangeEntry>& entries, OutputFormat format) {
    switch (format) {
        case OutputFormat::Table:
            writeTable(out, entries);
            break;
        case OutputFormat::Json:
            writeJson(out, entries);
            break;
        case OutputFormat::Csv:
            writeCsv(out, entries);
            break;
    }
}

}  // namespace zelk::cli
