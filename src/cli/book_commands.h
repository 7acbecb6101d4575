// zelkctl's device book (book/book_file.h): label MAC TEXT, note MAC TEXT and book, and the
// book's part in list (each search is remembered; labels in every format).
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

}  // namespace zelk::cli
