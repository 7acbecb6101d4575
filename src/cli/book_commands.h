// zelkctl's device book (book/book_file.h): label MAC TEXT, note MAC TEXT and book, and the
// book's part in list (each search is remembered; labels in every format).
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "book/book_file.h"
#include "book/device_book.h"
#include "cli/command.h"
#include "protocol/device_record.h"

namespace zelk::cli {

std::unique_ptr<Command> makeLabelCommand();
std::unique_ptr<Command> makeNoteCommand();
std::unique_ptr<Command> makeBookCommand();

// The devices of a search go into the book (last seen now, through adapter, a dotted
// address or empty for routing); a book that cannot be read or written is reported on err
// and the search's result stands. Returns the book as it now is.
DeviceBook rememberSearch(std::span<const DeviceRecord* const> devices, const std::string& adapter,
                          std::ostream& err);
DeviceBook rememberSearch(const std::vector<DeviceRecord>& devices, const std::string& adapter,
                          std::ostream& err);

// The book read on a thread of its own while a search runs, so that the list's labels wait
// for no read after the search, and its recording (after the list is out) reads the file
// again only when another program has changed it meanwhile.
class BookBeforeSearch {
  public:
    BookBeforeSearch();
    ~BookBeforeSearch();
    BookBeforeSearch(const BookBeforeSearch&) = delete;
    BookBeforeSearch& operator=(const BookBeforeSearch&) = delete;

    // Waits for the read: the book as it was, empty when it could not be read (said by
    // remember).
    const DeviceBook& book();
    // rememberSearch's recording and reports.
    void remember(std::span<const DeviceRecord* const> devices, const std::string& adapter,
                  std::ostream& err);

  private:
    void waitForRead();

    std::string m_path;  // empty: no folder for the book
    std::thread m_reader;
    DeviceBook m_book;
    BookStamp m_stamp;
    bool m_readable = false;
};

}  // namespace zelk::cli
