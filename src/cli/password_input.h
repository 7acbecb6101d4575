// Where a device password comes from on the command line: a file or standard input, never an
// argument (other users can read a process's arguments).
#pragma once

#include <chrono>
#include <istream>
#include <string>

namespace zelk::cli {

// The first line of the file, without its line end, read no further than 256 bytes. False
// with the reason in error when the file cannot be read (a directory, nothing within wait
// from a FIFO), holds no line, its line is longer than a device can hold (255 bytes) or
// holds a NUL. warning: set when others may read the file.
bool readPasswordFile(const std::string& path, std::string& password, std::string& error,
                      std::string& warning, std::chrono::milliseconds wait);
// One line of in, read no further than 256 bytes, with the same checks. On a terminal the typing is
// not echoed and a prompt goes to standard error.
// With a descriptor (>= 0) behind in, nothing arriving on it within wait is an error.
bool readPasswordStream(std::istream& in, bool inIsTerminal, int descriptor,
                        std::chrono::milliseconds wait, std::string& password, std::string& error);

}  // namespace zelk::cli
