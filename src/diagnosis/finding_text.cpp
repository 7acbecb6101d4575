/*
 * Turns a finding into a translated sentence. findingText looks its kind up in one table, escapes
 * the values, and either fills the row's template with the first of them or calls the row's rule
 * where the sentence itself depends on the values. Values go by position, in the order in which
 * addFindings put them, so the two places must change together.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "diagnosis/report_text.h"
#include "diagnosis/report_wording.h"

namespace zelk::diagnosis {
namespace {

// The finding's values escaped, and as many empty ones after them as any wording reads.
using Values = std::vector<std::string>;

// For a finding whose sentence depends on its values.
using WordingRule = std::string (*)(const Finding& finding, const Values& v, const Translate& tr);

// A row has either a text or a rule. The rule is asked first, so the null text beside it never
// reaches fill.
struct FindingWording {
    FindingKind kind;
    const char* text;  // %1, %2, ... are the finding's first values in order
    // Must cover the highest %n in text and may not exceed 4, the length findingText makes sure
    // of.
    std::size_t valueCount = 0;
    WordingRule rule = nullptr;
};

// The one value is the joined list of services; an empty list is worded as "none found",
// translated on its own.
std::string firewallUnread(const Finding&, const Values& v, const Translate& tr) {
    return fill(
        tr,
        QT_TRANSLATE_NOOP("zelk::Diagnosis",
                          "The firewall's rules could not be read; active "
                          "firewall services: %1. As root, sudo zelkctl doctor "
                          "reads them."),
        {v[0].empty() ? fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "none found")) : v[0]});
}

// The values are the port, the system's error and the holders. Without known holders a sentence
// that leaves them out is chosen, so that no gap shows.
std::string replyPortTaken(const Finding&, const Values& v, const Translate& tr) {
    if (!v[2].empty())
        return fill(tr,
                    QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                      "Another program holds the reply port %1 (%2): "
                                      "%3; the search listened on any port instead."),
                    {v[0], v[1], v[2]});
    return fill(tr,
                QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                  "Another program holds the reply port %1 (%2); the "
                                  "search listened on any port instead."),
                {v[0], v[1]});
}

// The second value picks the template instead of being shown, so it is read from the finding
// itself, not from the escaped copy.
std::string adapterGone(const Finding& finding, const Values& v, const Translate& tr) {
    return fill(tr, adapterGoneTemplate(finding.values.size() > 1 ? finding.values[1] : ""),
                {v[0]});
}

// Found by kind, so the order of the rows is free. QT_TRANSLATE_NOOP only marks a text for the
// translators; tr does the translating at run time. A new kind needs a row and a larger array
// size.
const std::array<FindingWording, 10> kFindingWordings = {{
    {FindingKind::NoDevices, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                               "No device answered: the network searched may hold "
                                               "none, or their replies are stopped on the way (see "
                                               "the firewall above).")},
    {FindingKind::FirewallDrops,
     QT_TRANSLATE_NOOP("zelk::Diagnosis",
                       "The firewall drops the replies: family %1, table %2, "
                       "chain %3 (%4). The commands above let them in."),
     4},
    {FindingKind::FirewallUnread, nullptr, 0, firewallUnread},
    {FindingKind::ReplyPortTaken, nullptr, 0, replyPortTaken},
    {FindingKind::AdapterGone, nullptr, 0, adapterGone},
    {FindingKind::PassCut,
     QT_TRANSLATE_NOOP("zelk::Diagnosis",
                       "The search stopped after %1 s while devices were still "
                       "answering; search again, or let it last longer "
                       "(Discovery/MaxSeconds, zelkctl list --wait)."),
     1},
    {FindingKind::SendFailed,
     QT_TRANSLATE_NOOP("zelk::Diagnosis", "No request could be sent through %1 (%2)."), 2},
    {FindingKind::NoUsableAdapter,
     QT_TRANSLATE_NOOP("zelk::Diagnosis",
                       "No adapter is usable (up, with carrier and multicast, "
                       "not loopback): the search went by the system's "
                       "routing.")},
    {FindingKind::NoGroupRoute,
     QT_TRANSLATE_NOOP("zelk::Diagnosis",
                       "No route leads to 224.0.5.128: a search without a "
                       "chosen adapter sends nothing (a default route, or "
                       "ip route add 224.0.0.0/4 dev ADAPTER, gives one).")},
    {FindingKind::RepliesUnread,
     QT_TRANSLATE_NOOP("zelk::Diagnosis",
                       "%1 datagrams came back that were no discovery "
                       "replies (malformed, or of another kind)."),
     1},
}};

}  // namespace

std::string findingText(const Finding& finding, const Translate& tr) {
    const auto wording =
        std::find_if(kFindingWordings.begin(), kFindingWordings.end(),
                     [&](const FindingWording& row) { return row.kind == finding.kind; });
    // A kind without a row gives an empty text, not an error.
    if (wording == kFindingWordings.end()) return "";
    Values v;
    for (const std::string& value : finding.values) v.push_back(shown(value));
    // Rules read up to v[2] without checking the size, so a short finding is padded; a longer one
    // keeps all its values.
    v.resize(std::max<std::size_t>(v.size(), 4));
    if (wording->rule) return wording->rule(finding, v, tr);
    // Values beyond valueCount are dropped: FirewallDrops brings five, and its sentence gets
    // family, table, chain and verdict but not the fifth, the rule's chain.
    return fill(tr, wording->text, Values(v.begin(), v.begin() + wording->valueCount));
}

}  // namespace zelk::diagnosis
