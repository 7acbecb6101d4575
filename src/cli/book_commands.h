// zelkctl's device book (book/book_file.h): label MAC TEXT, note MAC TEXT and book, and the
// book's part in list (each search is remembered; labels in every format).
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "book/device_book.h"
#include "protocol/device_record.h"

namespace CLI {
class App;
}

namespace zelk::cli {

struct CliStreams;

class BookCommands {
  public:
    // Adds the commands label, note and book to the program's command line.
    void addTo(CLI::App& app);
    // Whether one of them was given; then run() does it and gives the exit code.
    bool parsed() const;
    int run(CliStreams& io) const;

  private:
    CLI::App* m_label = nullptr;
    CLI::App* m_note = nullptr;
    CLI::App* m_book = nullptr;
    std::string m_mac, m_text, m_format;
};

// The devices of a search go into the book (last seen now, through adapter, a dotted
// address or empty for routing); a book that cannot be read or written is reported on err
// and the search's result stands. Returns the book as it now is.
DeviceBook rememberSearch(std::span<const DeviceRecord* const> devices, const std::string& adapter,
                          std::ostream& err);
DeviceBook rememberSearch(const std::vector<DeviceRecord>& devices, const std::string& adapter,
                          std::ostream& err);

}  // namespace zelk::cli
