// Reading the device book's file (book_file.h): strictly, so that a file that is not a book
// of ours is found damaged rather than half read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "book/device_book.h"

namespace zelk {

inline constexpr int kBookFormat = 1;
// How a problem of a newer program's file starts.
inline constexpr std::string_view kNewerBookFormat = "was written by a newer version";

// The book of a whole text; problem says what is wrong with it.
bool bookFromText(std::string_view text, DeviceBook& book, std::string& problem);

enum class BookTextRead { Ok, Invalid, ReadFailed };
// The book of the file open at fd (at its start; size as fstat gave it). A file laid out as
// the writer lays it out (its opening line, an entry a line, its closing line) is read a
// piece at a time, so that a large book is never held as text; any other is read whole.
// ReadFailed leaves errno as the failed read set it.
BookTextRead readBookText(int fd, std::size_t size, DeviceBook& book, std::string& problem);

}  // namespace zelk
