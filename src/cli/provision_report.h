// provision's report, written row by row as each row's result is known: a failure right
// after its answer, a change the device accepted once the search that verifies it (and the
// check) has ended, the rows a signal left undone at the end. So the rows come in the order
// their results are known, each with its line number: a table line or a CSV row (after the
// header), or an element of the JSON array on a line of its own (the array opened at once,
// every element after the first starting with ", ", and closed at the end, after a signal
// too). Each is flushed as written, so a reader of a pipe has it at once.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/device_output.h"
#include "export/provision_file.h"
#include "net/address_assignment.h"
#include "protocol/device_record.h"

namespace zelk::cli {

// One row's outcome, as the report words it.
struct RowOutcome {
    // ok, not-found, refused, conflict, no-answer, unverified, unreachable, bad-reply,
    // network-error, accepted, interrupted, not-done; empty while unknown
    std::string result;
    // The device's, for refused; the senders, for conflict; what the search saw, for
    // unverified (valid UTF-8, not yet escaped).
    std::string message;
    std::uint32_t mask = 0, gateway = 0;
    std::uint32_t via = 0;               // the device's adapter
    bool assigned = false;               // accepted, and not yet judged by the search and the check
    bool adapterLost = false;            // the request's adapter went: the run exits with 3
    bool reported = false;               // its line is written
    std::optional<DeviceRecord> before;  // the device as discovery found it
    AddressSettings settings;
};

class ProvisionReport {
  public:
    ProvisionReport(std::ostream& out, OutputFormat format);
    // Writes the row unless it is reported already.
    void write(const ProvisionRow& row, RowOutcome& outcome);
    // Writes every row not reported yet, in file order, then closes the JSON array.
    void finish(const ProvisionFile& file, std::vector<RowOutcome>& outcomes);

  private:
    std::ostream& m_out;
    OutputFormat m_format;
    bool m_first = true;
};

}  // namespace zelk::cli
