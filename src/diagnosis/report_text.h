// The diagnosis report as text (zelkctl's default, the window's dialog) and as JSON
// (zelkctl doctor --format json). Every text that comes from the host or its firewall (an
// interface's name, a table's) is escaped by the one rule of export/safe_text.h.
//
// The texts are English templates marked for translation in the context zelk::Diagnosis;
// the window passes a translator, zelkctl none.
#pragma once

#include <functional>
#include <string>

#include "diagnosis/diagnosis_report.h"

namespace zelk::diagnosis {

inline constexpr char kDiagnosisContext[] = "zelk::Diagnosis";

// Gets the translation of an English template; none leaves the English.
using Translate = std::function<std::string(const char* source)>;

std::string reportText(const DiagnosisReport& report, const Translate& translate = {});
// One line per finding, as the report's end has them.
std::string findingText(const Finding& finding, const Translate& translate = {});
// An object: "devicesFound", "searchRan", "replyPort", "interfaces" (one object each),
// "groupRoute", "firewall", "findings" (each with "kind" and "text").
std::string reportJson(const DiagnosisReport& report);

}  // namespace zelk::diagnosis
