// zelkctl list --watch: a search every interval, and after each one JSON line per change
// since the one before (compareSearches), as avahi-browse's live mode does, until SIGINT or
// SIGTERM (exit 0). The first search adds every device that answers.
//
//   {"event": "added", "time": "...", "ip": ..., "mac": ..., ..., "label": ..., "note": ...}
//   {"event": "changed", ..., "old": {"ip": ..., "mask": ..., "gateway": ..., "name": ...,
//    "product": ..., "model_code": ...}}
//   {"event": "gone", ...the last values seen...}
//
// Each line is flushed as it is written, so a pipe reads it at once.
#pragma once

#include <chrono>
#include <string>

namespace zelk::cli {

struct CliStreams;
class DiscoverySession;

// adapter: the dotted address discovery goes through, or empty (for the device book).
int watchDevices(DiscoverySession& session, std::chrono::milliseconds interval,
                 const std::string& adapter, CliStreams& io);

}  // namespace zelk::cli
