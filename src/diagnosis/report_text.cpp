/*
 * Assembles the whole diagnosis as plain text, from top to bottom: the last search, the reply
 * port, the interfaces, the route for the discovery group, the firewall and the findings.
 * Everything is appended to one string, and the section functions end their own lines, so this
 * code adds only the blank lines between them. The same translator is handed to each part.
 */
#include "diagnosis/report_text.h"

#include "diagnosis/report_sections.h"
#include "diagnosis/report_wording.h"
#include "protocol/packet_format.h"

namespace zelk::diagnosis {

std::string reportText(const DiagnosisReport& report, const Translate& tr) {
    std::string out;
    // Keeps a search that found nothing, "Devices found in the last search: 0", apart from no
    // search at all.
    if (report.searchRan)
        out +=
            fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Devices found in the last search: %1"),
                 {std::to_string(report.devicesFound)});
    else
        out += fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "No search has ended yet."));
    out += '\n';
    out += report.replyPort == 0
               ? fill(tr, QT_TRANSLATE_NOOP(
                              "zelk::Diagnosis",
                              "Replies come back to: any port (Discovery/ReplyPort is 0)"))
               : fill(tr,
                      QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                        "Replies come back to: UDP port %1 (Discovery/ReplyPort)"),
                      {std::to_string(report.replyPort)});
    // The first break ends the port's line, the second leaves a blank line before the sections.
    out += "\n\n";
    for (const InterfaceReport& section : report.interfaces) {
        appendInterfaceSection(out, section, tr);
        out += '\n';
    }
    // Having no route is a result too and gets a full sentence; a route's text goes through shown.
    out += report.groupRoute
               ? fill(tr,
                      QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                        "Route for %1 without a chosen adapter: %2"),
                      {kDiscoveryGroup, shown(*report.groupRoute)})
               : fill(tr,
                      QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                        "Route for %1 without a chosen adapter: none"),
                      {kDiscoveryGroup});
    out += '\n';
    appendFirewallSection(out, report.firewall, tr);
    out += '\n';
    if (report.findings.empty()) {
        out += fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Findings: none.")) + '\n';
        return out;
    }
    out += fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Findings:")) + '\n';
    for (const Finding& finding : report.findings) out += "- " + findingText(finding, tr) + '\n';
    return out;
}

}  // namespace zelk::diagnosis
