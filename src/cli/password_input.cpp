#include "cli/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "protocol/packet_format.h"

namespace zelk::cli {
namespace {

bool takeLine(std::istream& in, std::string& password, std::string& error, const char* what) {
    std::string line;
    if (!std::getline(in, line) && !in.eof()) {
        error = std::string("cannot read the password from ") + what;
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxPasswordLength) {
        error = std::string("the password from ") + what +
                " is longer than the 255 bytes a device can hold";
        return false;
    }
    password = std::move(line);
    return true;
}

}  // namespace

bool readPasswordFile(const std::string& path, std::string& password, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    return takeLine(in, password, error, ("the file " + path).c_str());
}

bool readPasswordStream(std::istream& in, bool inIsTerminal, std::string& password,
                        std::string& error) {
    if (!inIsTerminal) return takeLine(in, password, error, "standard input");
    termios saved{};
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::fputs("Device password: ", stderr);
    std::fflush(stderr);
    const bool read = takeLine(in, password, error, "standard input");
    if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    return read;
}

}  // namespace zelk::cli
