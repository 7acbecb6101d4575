// Where a device password comes from on the command line: a file or standard input, never an
// argument (other users can read a process's arguments).
#pragma once

#include <istream>
#include <string>

namespace zelk::cli {

// The first line of the file, without its line end. False with the reason in error when the
// file cannot be read or its line is longer than a device can hold (255 bytes).
bool readPasswordFile(const std::string& path, std::string& password, std::string& error);
// One line of in. On a terminal the typing is not echoed and a prompt goes to standard error.
bool readPasswordStream(std::istream& in, bool inIsTerminal, std::string& password,
                        std::string& error);

}  // namespace zelk::cli
