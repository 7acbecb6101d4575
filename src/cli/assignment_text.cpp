/*
 * Turns the result code, device message and adapter loss of an address assignment into phrases for
 * an error line. The functions only build strings; the caller adds the prefix and the line end.
 */
#include "cli/assignment_text.h"

#include <cstring>

#include "cli/discovery_session.h"
#include "cli/reachability.h"
#include "export/device_text.h"
#include "net/engine_timings.h"
#include "protocol/address_text.h"
#include "protocol/reply_decoder.h"

namespace zelk::cli {

std::string deviceMessage(const char* message) {
    // The length is bounded, so a message filling all kMessageBufferSize bytes needs no
    // terminating NUL. Invalid UTF-8 is repaired before visibleText sees the text.
    return visibleText(
        toValidUtf8(std::string_view(message, strnlen(message, kMessageBufferSize))));
}

std::string conflictText(const AnswerConflict& conflict) {
    return "conflicting answers from " + ipv4String(conflict.first) + " and " +
           ipv4String(conflict.second) + ": the device may not have taken the settings";
}

std::string failureText(int result, const char* message, const AnswerConflict& conflict) {
    switch (result) {
        case ReplyResult::Conflict:
            return conflictText(conflict);
        case ReplyResult::NoReply:
            // The wait is read when the text is made, so call this while the assignment's timings
            // still apply.
            return "no answer within " + secondsText(engineTimings().replyWait);
        case ReplyResult::NetworkError:
            return "waiting for the answer failed (error code 2)";
        case ReplyResult::BadReply:
            return "the answer could not be read (error code 3)";
        case ReplyResult::Refused:
            return *message ? "refused: " + deviceMessage(message)
                            : "refused the password (the device sent no message)";
    }
    // Reached by any code without a case above, so an unfamiliar result still gives a text.
    return "failed with error code " + std::to_string(result);
}

std::string lostDuringChangeText(const LostAdapter& lost) {
    return lostAdapterText(lost.name, lost.hostOrder, lost.loss) + " during the address change";
}

}  // namespace zelk::cli
