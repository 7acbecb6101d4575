/*
 * Supplies the wording that the report's parts share: escaped host text, filled templates and the
 * sentence for a lost adapter. A template is translated first and filled after, so its numbered
 * places may change order from one language to another. fill does not escape its values, so
 * callers pass host text through shown beforehand.
 */
#include "diagnosis/report_wording.h"

#include <vector>

#include "export/device_text.h"
#include "net/local_adapters.h"
#include "protocol/device_record.h"

namespace zelk::diagnosis {

std::string shown(std::string_view text) {
    // The order matters: visibleText is given text that has already been made valid UTF-8.
    return visibleText(toValidUtf8(text));
}

std::string fill(const Translate& translate, const char* source,
                 std::initializer_list<std::string> values) {
    // The vector is built explicitly to reach the other overload; passing the list on would call
    // this one again without end.
    return fill(translate, source, std::vector<std::string>(values));
}

std::string fill(const Translate& translate, const char* source,
                 const std::vector<std::string>& args) {
    const std::string text = translate ? translate(source) : std::string(source);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A place is % and a single digit from 1 to 9, so "%12" is the first value followed by
        // "2".
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
            // A number without a value stays in the text: with two values, "%3" is copied as it
            // is.
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// One sentence per way of going, so that each reads well in every language.
const char* adapterGoneTemplate(const std::string& how) {
    // Compares texts, not enumerators, so a text that matches none of the four gets the general
    // sentence at the end.
    if (how == adapterLossText(AdapterLoss::Removed))
        return QT_TRANSLATE_NOOP("zelk::Diagnosis", "The adapter %1 went away during the search.");
    if (how == adapterLossText(AdapterLoss::Down))
        return QT_TRANSLATE_NOOP("zelk::Diagnosis", "The adapter %1 went down during the search.");
    if (how == adapterLossText(AdapterLoss::NoCarrier))
        return QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                 "The adapter %1 lost its link during the search.");
    if (how == adapterLossText(AdapterLoss::AddressGone))
        return QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                 "The adapter %1 lost its address during the search.");
    return QT_TRANSLATE_NOOP("zelk::Diagnosis", "The adapter %1 disappeared during the search.");
}

std::string addressText(const InterfaceAddress& address) {
    return adapterAddressText(address.hostOrder) + "/" + std::to_string(address.prefix);
}

}  // namespace zelk::diagnosis
