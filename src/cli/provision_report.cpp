/*
 * Writes one entry per row in the chosen format. The constructor opens the output, write adds a
 * row and sets its reported flag, and finish writes the rest before closing. Since the flag lives
 * in the outcome, a second write of the same row does nothing.
 */
#include "cli/provision_report.h"

#include "export/device_text.h"
#include "protocol/address_text.h"

namespace zelk::cli {
namespace {

// Only the table escapes the message with visibleText; JSON and CSV pass it through jsonString and
// csvField instead.
std::string resultLine(const RowOutcome& outcome) {
    return !outcome.message.empty() ? outcome.result + ": " + visibleText(outcome.message)
                                    : outcome.result;
}

}  // namespace

ProvisionReport::ProvisionReport(std::ostream& out, OutputFormat format)
    : m_out(out), m_format(format) {
    if (m_format == OutputFormat::Json) m_out << "[\n";
    if (m_format == OutputFormat::Csv) m_out << "line,mac,ip,result,message\r\n";
    m_out.flush();
}

void ProvisionReport::write(const ProvisionRow& row, RowOutcome& outcome) {
    if (outcome.reported) return;
    outcome.reported = true;
    switch (m_format) {
        case OutputFormat::Table:
            m_out << "line " << row.line << ": " << row.macText << ' ' << ipv4String(row.ip) << ": "
                  << resultLine(outcome) << '\n';
            break;
        case OutputFormat::Json:
            // The separator leads, so no element needs to know whether another follows.
            m_out << (m_first ? "  " : ", ") << "{\"line\": " << row.line
                  << ", \"mac\": " << jsonString(row.macText)
                  << ", \"ip\": " << jsonString(ipv4String(row.ip))
                  << ", \"result\": " << jsonString(outcome.result)
                  << ", \"message\": " << jsonString(outcome.message) << "}\n";
            break;
        case OutputFormat::Csv:
            m_out << row.line << ',' << row.macText << ',' << ipv4String(row.ip) << ','
                  << outcome.result << ',' << csvField(outcome.message) << "\r\n";
            break;
    }
    m_first = false;
    m_out.flush();
}

void ProvisionReport::finish(const ProvisionFile& file, std::vector<RowOutcome>& outcomes) {
    for (std::size_t r = 0; r < outcomes.size(); ++r) write(file.rows[r], outcomes[r]);
    // Without rows this leaves an empty array, still valid JSON.
    if (m_format == OutputFormat::Json) m_out << "]\n";
    m_out.flush();
}

}  // namespace zelk::cli
