// The pieces every part of the diagnosis report is worded with: the translated template
// filled with its values, and the escaped form of a text from the host.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/diagnosis_report.h"
#include "diagnosis/report_text.h"

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace zelk::diagnosis {

// From the host or its firewall: any bytes.
std::string shown(std::string_view text);

// The template's translation with %1, %2, ... replaced by the values, in one pass so that a
// value holding "%2" stays as it is.
std::string fill(const Translate& translate, const char* source,
                 std::initializer_list<std::string> values = {});
std::string fill(const Translate& translate, const char* source,
                 const std::vector<std::string>& values);

// The template for an adapter lost in the way named by adapterLossText; %1 is its name.
const char* adapterGoneTemplate(const std::string& how);

// "a.b.c.d/prefix".
std::string addressText(const InterfaceAddress& address);

}  // namespace zelk::diagnosis
