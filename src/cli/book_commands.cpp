/*
 * Connects the command line to the device book: two commands set one text of an entry, one prints
 * the book, and the remember functions record what a search found. Changes are passed as a
 * function to BookFile::update, which applies them to a book and leaves the result with the
 * caller. Damage on reading and failure to write are reported separately, the read first.
 * BookBeforeSearch reads the book on a thread of its own while a search runs, and its other
 * methods join that thread before they use the result.
 */
#include "cli/book_commands.h"

#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ctime>
#include <ostream>

#include "book/book_file.h"
#include "cli/device_output.h"
#include "cli/exit_codes.h"
#include "cli/zelkctl.h"
#include "export/device_text.h"
#include "protocol/address_text.h"

namespace zelk::cli {
namespace {

// The damage is told once, where it happens; the command goes on with an empty book.
void reportRead(const BookRead& read, std::ostream& err) {
    if (read.result == BookRead::Result::Ok) return;
    err << "zelkctl: the device book " << visibleText(read.problem);
    if (!read.keptAside.empty()) err << "; it was kept as " << visibleText(read.keptAside);
    err << '\n';
}

// The default path is worked out anew at each call that gives none. Without a path the message is
// already written here, so callers only have to stop.
std::optional<BookFile> bookFile(std::ostream& err, const std::string& path = defaultBookPath()) {
    if (path.empty()) {
        err << "zelkctl: no folder for the device book: neither XDG_DATA_HOME nor HOME is set\n";
        return std::nullopt;
    }
    return BookFile(path);
}

void reportUnwritten(const BookUpdate& update, std::ostream& err) {
    // A read that failed outright has been told by reportRead, and the missing write is just its
    // consequence. Call reportRead first, or that case goes unmentioned.
    if (!update.written && update.read.result != BookRead::Result::Failed)
        err << "zelkctl: the device book was not updated: " << visibleText(update.writeFailure)
            << '\n';
}

// Columns two blanks apart; the last one unpadded.
void writeAligned(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    // The first row fixes the number of columns: rows must not be empty, and no row may be longer
    // than the first.
    std::vector<std::size_t> width(rows.front().size(), 0);
    // Widths are measured as displayed, not in bytes, since a UTF-8 text can take more bytes than
    // columns.
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], displayWidth(row[c]));
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // In a column whose widest cell is 5, a cell of width 4 gets 5 - 4 + 2 = 3 blanks.
            // When the last cells of a row are empty, the padding before them is left at the end
            // of the line and is stripped below.
            if (c + 1 < row.size()) line.append(width[c] - displayWidth(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << '\n';
    }
}

void writeBook(std::ostream& out, const DeviceBook& book, OutputFormat format) {
    const auto time = [](std::int64_t seconds) { return bookTimeText(seconds); };
    switch (format) {
        case OutputFormat::Json: {
            if (book.empty()) {
                out << "[]\n";
                return;
            }
            out << "[\n";
            // Counts down to tell the last entry, which takes no comma. With two entries it
            // becomes 1 after the first, giving a comma, and 0 after the second.
            std::size_t left = book.size();
            for (const BookEntryView e : book.entries()) {
                out << "  {\"mac\": " << jsonString(macString(e.mac))
                    << ", \"label\": " << jsonString(e.label)
                    << ", \"note\": " << jsonString(e.note)
                    << ", \"first_seen\": " << jsonString(time(e.firstSeen))
                    << ", \"last_seen\": " << jsonString(time(e.lastSeen))
                    << ", \"ip\": " << jsonString(ipv4String(e.ip))
                    << ", \"mask\": " << jsonString(ipv4String(e.mask))
                    << ", \"gateway\": " << jsonString(ipv4String(e.gateway))
                    << ", \"name\": " << jsonString(e.name)
                    << ", \"product\": " << jsonString(e.product)
                    << ", \"adapter\": " << jsonString(e.adapter) << (--left ? "},\n" : "}\n");
            }
            out << "]\n";
            return;
        }
        case OutputFormat::Csv:
            // The names must stay in the order in which the loop below writes the fields.
            out << "mac,label,note,first_seen,last_seen,ip,mask,gateway,name,product,adapter\r\n";
            for (const BookEntryView e : book.entries())
                out << macString(e.mac) << ',' << csvField(e.label) << ',' << csvField(e.note)
                    << ',' << time(e.firstSeen) << ',' << time(e.lastSeen) << ','
                    << ipv4String(e.ip) << ',' << ipv4String(e.mask) << ',' << ipv4String(e.gateway)
                    << ',' << csvField(e.name) << ',' << csvField(e.product) << ','
                    << csvField(e.adapter) << "\r\n";
            return;
        case OutputFormat::Table: {
            // The heading row is there even for an empty book, which gives writeAligned the first
            // row it relies on. Only this format writes "never" for a time of 0; the other two
            // pass it to bookTimeText like the rest.
            std::vector<std::vector<std::string>> rows = {
                {"MAC address", "Label", "Last seen", "IP address", "Name", "Product", "Note"}};
            for (const BookEntryView e : book.entries())
                rows.push_back({macString(e.mac), visibleText(e.label),
                                e.lastSeen ? time(e.lastSeen) : std::string("never"),
                                ipv4String(e.ip), visibleText(e.name), visibleText(e.product),
                                visibleText(e.note)});
            writeAligned(out, rows);
            return;
        }
    }
}

// label and note: one text of the book's entry for a MAC.
class EntryTextCommand final : public Command {
  public:
    explicit EntryTextCommand(bool label) : m_label(label) {}

    void addOptions(CLI::App& command) override {
        command.add_option("MAC", m_mac, "the device's MAC address")->required();
        // Required although it may be empty, so that removing a text takes an explicit "" and
        // cannot happen by leaving the argument out.
        command.add_option("TEXT", m_text, "the text; an empty one (\"\") removes it")->required();
    }

    int run(CliStreams& io) override {
        const std::optional<BookFile> file = bookFile(io.err);
        if (!file) return ExitUsage;
        const auto mac = parseMac(m_mac);
        if (!mac) {
            io.err << "zelkctl: not a MAC address: " << visibleText(toValidUtf8(m_mac)) << '\n';
            return ExitUsage;
        }
        DeviceBook book;
        // The edit runs inside update on the book it supplies, and the outcome is left in the
        // local book, from which the answer below is read.
        const BookUpdate update = file->update(
            [&](DeviceBook& b) { m_label ? b.setLabel(*mac, m_text) : b.setNote(*mac, m_text); },
            book);
        reportRead(update.read, io.err);
        if (!update.written) {
            io.err << "zelkctl: " << visibleText(update.writeFailure) << '\n';
            return ExitUsage;
        }
        // Reads back what the book now holds instead of echoing the argument, so the user sees the
        // text as kept. The view points into book, which must stay unchanged until it is printed.
        const std::string_view now = m_label ? book.labelOf(*mac) : book.noteOf(*mac);
        io.out << macString(*mac) << ": " << (m_label ? "label" : "note") << ' '
               << (now.empty() ? std::string("removed") : visibleText(now)) << '\n';
        return ExitSuccess;
    }

  private:
    bool m_label;
    std::string m_mac, m_text;
};

class BookCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override {
        command.add_option("--format", m_format, "table, json or csv")
            ->check(CLI::IsMember({"table", "json", "csv"}));
    }

    int run(CliStreams& io) override {
        const std::optional<BookFile> file = bookFile(io.err);
        if (!file) return ExitUsage;
        DeviceBook book;
        const BookRead read = file->read(book);
        reportRead(read, io.err);
        // Only an outright failure stops here. After any other problem the book is still printed,
        // with the report on the error stream.
        if (read.result == BookRead::Result::Failed) return ExitUsage;
        // The dereference relies on the IsMember check in addOptions, which admits just these
        // three names. An empty m_format means the option was not given, and the default then
        // depends on whether the output is a terminal.
        const OutputFormat format =
            m_format.empty() ? defaultOutputFormat(io.outIsTerminal) : *parseOutputFormat(m_format);
        writeBook(io.out, book, format);
        return ExitSuccess;
    }

  private:
    std::string m_format;
};

}  // namespace

std::unique_ptr<Command> makeLabelCommand() {
    return std::make_unique<EntryTextCommand>(true);
}

std::unique_ptr<Command> makeNoteCommand() {
    return std::make_unique<EntryTextCommand>(false);
}

std::unique_ptr<Command> makeBookCommand() {
    return std::make_unique<BookCommand>();
}

DeviceBook rememberSearch(const std::vector<DeviceRecord>& devices, const std::string& adapter,
                          std::ostream& err) {
    // Pointers spare a copy of the records. They point into devices, which outlives the call
    // below.
    std::vector<const DeviceRecord*> found;
    found.reserve(devices.size());
    for (const DeviceRecord& device : devices) found.push_back(&device);
    return rememberSearch(found, adapter, err);
}

DeviceBook rememberSearch(std::span<const DeviceRecord* const> devices, const std::string& adapter,
                          std::ostream& err) {
    DeviceBook book;
    const std::optional<BookFile> file = bookFile(err);
    // Without a folder the caller gets an empty book, and the search's own results are unaffected.
    if (!file) return book;
    // Taken once, so every device of the search gets the same time.
    const std::int64_t now = std::time(nullptr);
    const BookUpdate update =
        file->update([&](DeviceBook& b) { b.recordSearch(devices, now, adapter); }, book);
    reportRead(update.read, err);
    reportUnwritten(update, err);
    return book;
}

BookBeforeSearch::BookBeforeSearch() : m_path(defaultBookPath()) {
    if (m_path.empty()) return;
    // The thread writes m_book, m_stamp and m_readable through this, so the object must stay where
    // it is and nobody else may touch those members before waitForRead. With an empty path no
    // thread starts and m_book is left as constructed.
    m_reader = std::thread([this] {
        // Behind the search's own thread, which drains the replies meanwhile.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        // Problems are only noted in m_readable here, not reported; remember brings them up later.
        m_readable = BookFile(m_path).peek(m_book, m_stamp).result == BookRead::Result::Ok;
    });
}

BookBeforeSearch::~BookBeforeSearch() {
    // Destroying a std::thread that is still joinable ends the program, and the thread uses
    // members that are about to go.
    waitForRead();
}

void BookBeforeSearch::waitForRead() {
    // The test makes repeated calls harmless and covers the case where no thread was started.
    if (m_reader.joinable()) m_reader.join();
}

const DeviceBook& BookBeforeSearch::book() {
    // Blocks until the read is over; later calls return at once.
    waitForRead();
    return m_book;
}

void BookBeforeSearch::remember(std::span<const DeviceRecord* const> devices,
                                const std::string& adapter, std::ostream& err) {
    const std::optional<BookFile> file = bookFile(err, m_path);
    if (!file) return;
    // Must come before the update, which uses all three members the reader thread fills. m_book
    // serves as the starting point only if it was read properly, and it receives the updated book
    // in either case.
    waitForRead();
    const std::int64_t now = std::time(nullptr);
    // A book that could not be read is read again under the lock, which reports it (and puts
    // a damaged file aside) once.
    const BookUpdate update =
        file->update([&](DeviceBook& b) { b.recordSearch(devices, now, adapter); }, m_book,
                     m_readable ? &m_book : nullptr, m_stamp, BookFile::Unwritable::LeaveBook);
    reportRead(update.read, err);
    reportUnwritten(update, err);
}

}  // namespace zelk::cli
