/*
 * Prints device records in one of three formats. The table is built whole in memory first, because
 * its column widths depend on every row; JSON and CSV are appended row by row to one buffer that
 * goes to the stream as it fills. The overload taking records only collects pointers to them and
 * calls the other, which picks the path by format. Without a book, or with an empty adapters
 * function, the matching texts are left out.
 */
#include "cli/device_output.h"

#include <algorithm>
#include <array>
#include <string>

#include "book/device_book.h"
#include "export/device_export.h"
#include "export/device_fields.h"
#include "export/device_text.h"

namespace zelk::cli {
namespace {

void writeTable(std::ostream& out, std::span<const DeviceRecord* const> devices,
                const DeviceBook* book, const AdapterNamesOf& adapters) {
    // The window's column headings; Label with a book, Warning when a device has one, the
    // adapter with the adapters' names.
    constexpr std::size_t kMostColumns = 7;
    std::array<std::string, kMostColumns> heading;
    // A column's position here is its index everywhere below: the values pushed into cells must
    // come in this same order, and the numbers in shown refer to it.
    const DeviceField columns[kMostColumns] = {
        DeviceField::Ip,    DeviceField::Mac,     DeviceField::Name,   DeviceField::Product,
        DeviceField::Label, DeviceField::Warning, DeviceField::Adapter};
    for (std::size_t c = 0; c < kMostColumns; ++c) heading[c] = namesOf(columns[c]).cliHeading;
    std::vector<std::size_t> shown = {0, 1, 2, 3};
    if (book) shown.push_back(4);
    // One device with a conflicting reply is enough to show the Warning column for the whole
    // table.
    if (std::any_of(devices.begin(), devices.end(),
                    [](const DeviceRecord* d) { return d->conflictingReply != 0; }))
        shown.push_back(5);
    if (adapters) shown.push_back(6);
    std::vector<std::array<std::string, kMostColumns>> cells;
    std::array<std::size_t, kMostColumns> width{};
    // Widths start from the headings, so a column is never narrower than its title. Columns that
    // are not shown keep width 0, and line never reads them.
    for (std::size_t c : shown) width[c] = displayWidth(heading[c]);
    for (const DeviceRecord* record : devices) {
        const DeviceTexts row = deviceTexts(*record);
        cells.push_back(
            {row.ip, row.mac, visibleText(row.name), visibleText(row.product),
             book ? visibleText(book->labelOf(record->mac)) : std::string(), row.warning,
             adapters ? visibleText(toValidUtf8(adapters(record->answeredOn))) : std::string()});
        for (std::size_t c : shown) width[c] = std::max(width[c], displayWidth(cells.back()[c]));
    }
    auto line = [&](const std::array<std::string, kMostColumns>& values) {
        std::string text;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const std::size_t c = shown[i];
            text += values[c];
            // Pads to the column's width plus a gap of two: with width 15, a value 12 wide gets 15
            // - 12 + 2 = 5 spaces. The difference cannot go below zero, because width is the
            // maximum over the heading and every row. The last shown column gets no padding.
            if (i + 1 < shown.size()) text.append(width[c] - displayWidth(values[c]) + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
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
        // Tested after a whole row is appended, so the buffer can pass kFlushBytes by up to one
        // row. What stays below the limit is left in buffer, and the caller must write it.
        if (buffer.size() >= kFlushBytes) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
}

// The label and note of a device, straight from the book (no call through a function
// object per row).
UserTexts textsIn(const DeviceBook* book, const MacAddress& mac) {
    // A missing book and a device the book does not hold both give empty texts; the callers tell
    // the two apart by testing book themselves.
    if (!book) return {};
    const std::optional<BookEntryView> entry = book->find(mac);
    return entry ? UserTexts{entry->label, entry->note} : UserTexts{};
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
                  OutputFormat format, CsvCells cells, const DeviceBook* book,
                  const AdapterNamesOf& adapters) {
    if (format == OutputFormat::Table) {
        writeTable(out, devices, book, adapters);
        return;
    }
    std::string buffer;
    // The extra 4096 bytes are room for the row that crosses the flush limit, so that the buffer
    // seldom has to grow.
    buffer.reserve(kFlushBytes + 4096);
    const std::size_t count = devices.size();
    // Devices that answered on the same adapters share one text, made once.
    std::string adapter;
    // Empty before the first row, so the comparison below differs for whatever answeredOn comes
    // first, 0 included, and the text is made.
    std::optional<std::uint32_t> adapterFor;
    // The pointer returned is to the one shared string, which the next row may overwrite; a row
    // has to use it before the next call.
    const auto adapterOf = [&](std::size_t i) -> const std::string* {
        if (!adapters) return nullptr;
        if (adapterFor != devices[i]->answeredOn) {
            adapter = adapters(devices[i]->answeredOn);
            adapterFor = devices[i]->answeredOn;
        }
        return &adapter;
    };
    if (format == OutputFormat::Json) {
        appendJsonOpening(buffer, count);
        writeBuffered(out, buffer, count, [&](std::size_t i) {
            const UserTexts texts = textsIn(book, devices[i]->mac);
            // The last-row argument is true only for i = count - 1. With no devices no row is
            // appended, and the opening and end stand alone.
            appendJsonRow(buffer, *devices[i], JsonFields::WithModelCode, book ? &texts : nullptr,
                          i + 1 == count, adapterOf(i));
        });
        appendJsonEnd(buffer, count);
    } else {
        appendCsvHeading(buffer, book != nullptr, static_cast<bool>(adapters));
        writeBuffered(out, buffer, count, [&](std::size_t i) {
            const UserTexts texts = textsIn(book, devices[i]->mac);
            appendCsvRow(buffer, *devices[i], cells, book ? &texts : nullptr, adapterOf(i));
        });
    }
    // Writes the remainder that writeBuffered left, together with JSON's end; a short list goes
    // out entirely here.
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

void writeDevices(std::ostream& out, const std::vector<DeviceRecord>& devices, OutputFormat format,
                  CsvCells cells, const DeviceBook* book, const AdapterNamesOf& adapters) {
    std::vector<const DeviceRecord*> rows;
    rows.reserve(devices.size());
    for (const DeviceRecord& record : devices) rows.push_back(&record);
    writeDevices(out, rows, format, cells, book, adapters);
}

}  // namespace zelk::cli
