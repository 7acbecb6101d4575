// The report's parts before its findings: one section per interface, and the firewall's.
#pragma once

#include <string>

#include "diagnosis/diagnosis_report.h"
#include "diagnosis/report_text.h"

namespace zelk::diagnosis {

void appendInterfaceSection(std::string& out, const InterfaceReport& section,
                            const Translate& translate);
void appendFirewallSection(std::string& out, const FirewallState& firewall,
                           const Translate& translate);
// Why the interface was not searched; empty when it was.
std::string notSearchedText(const InterfaceReport& section, const Translate& translate);

}  // namespace zelk::diagnosis
