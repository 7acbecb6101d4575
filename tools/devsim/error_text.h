// The system's text for an errno value, ready to join to a message.
#pragma once

#include <cstring>
#include <string>

namespace zelk::devsim {

inline std::string errorText(int error) {
    return std::strerror(error);
}

}  // namespace zelk::devsim
