/*
 * Turns the loss of an adapter into a translated sentence that names it, with one set of sentences
 * for a search and another for an address change. adapterLossSentence picks the set and fills in
 * the name and, where the sentence has a place for it, the address. lostAdapterSentences does this
 * for the adapters of a whole search pass.
 */
#include "ui/adapter_loss_texts.h"

#include <QCoreApplication>

#include "net/local_adapters.h"
#include "ui/address_strings.h"

namespace zelk {
namespace {

// The sentence comes back with its places still open: %1 for the name and, for AddressGone alone,
// %2 for the address. A new kind of loss needs a case both here and in addressChangeSentence, or
// it ends as an empty text.
QString searchSentence(AdapterLoss loss) {
    switch (loss) {
        case AdapterLoss::None:
            break;
        case AdapterLoss::Removed:
            return QCoreApplication::translate("zelk::AdapterLoss",
                                               "The adapter %1 went away during the search.");
        case AdapterLoss::Down:
            return QCoreApplication::translate("zelk::AdapterLoss",
                                               "The adapter %1 went down during the search.");
        case AdapterLoss::NoCarrier:
            return QCoreApplication::translate("zelk::AdapterLoss",
                                               "The adapter %1 lost its link during the search.");
        case AdapterLoss::AddressGone:
            return QCoreApplication::translate(
                "zelk::AdapterLoss", "The adapter %1 lost its address %2 during the search.");
    }
    return {};
}

// Has to keep the same places as searchSentence, since adapterLossSentence fills both sets in the
// same way.
QString addressChangeSentence(AdapterLoss loss) {
    switch (loss) {
        case AdapterLoss::None:
            break;
        case AdapterLoss::Removed:
            return QCoreApplication::translate(
                "zelk::AdapterLoss", "The adapter %1 went away during the address change.");
        case AdapterLoss::Down:
            return QCoreApplication::translate(
                "zelk::AdapterLoss", "The adapter %1 went down during the address change.");
        case AdapterLoss::NoCarrier:
            return QCoreApplication::translate(
                "zelk::AdapterLoss", "The adapter %1 lost its link during the address change.");
        case AdapterLoss::AddressGone:
            return QCoreApplication::translate(
                "zelk::AdapterLoss",
                "The adapter %1 lost its address %2 during the address change.");
    }
    return {};
}

}  // namespace

QString adapterLossSentence(const LostAdapter& adapter, LostDuring during) {
    QString sentence = during == LostDuring::Search ? searchSentence(adapter.loss)
                                                    : addressChangeSentence(adapter.loss);
    // Leaves before arg(), which would log a warning about a missing place in an empty text.
    if (sentence.isEmpty()) return sentence;
    sentence = sentence.arg(QString::fromLocal8Bit(adapter.name.c_str()));
    // Once the name has replaced %1, %2 is the lowest place left, so this second arg() fills it.
    // The other sentences have no place left by now.
    if (adapter.loss == AdapterLoss::AddressGone)
        sentence = sentence.arg(QString::fromStdString(adapterAddressText(adapter.hostOrder)));
    return sentence;
}

QStringList lostAdapterSentences(const DiscoveryPassStats& stats) {
    QStringList sentences;
    // Adapters that lasted through the pass are skipped, so a pass without losses gives an empty
    // list.
    for (const AdapterPassStats& adapter : stats.adapters)
        if (adapter.lost != AdapterLoss::None)
            sentences << adapterLossSentence({adapter.name, adapter.hostOrder, adapter.lost},
                                             LostDuring::Search);
    return sentences;
}

}  // namespace zelk
