// What an address assignment's outcome means, in the words of zelkctl's output.
#pragma once

#include <string>

#include "net/address_assignment.h"

namespace zelk::cli {

// A device's own text (a refusal's message), for one line of output.
std::string deviceMessage(const char* message);
std::string conflictText(const AnswerConflict& conflict);
// What a failed assignment's result means.
std::string failureText(int result, const char* message, const AnswerConflict& conflict);
// "the adapter zelkadapter1 (10.200.1.1) went away during the address change".
std::string lostDuringChangeText(const LostAdapter& lost);

}  // namespace zelk::cli
