/*
 * Words the adapters for the windows, joining an address with its interface's name.
 * adapterInUseText looks the name up among the local adapters, and adapterChangeFailureText builds
 * its message from that text for both the requested and the current adapter.
 */
#include "ui/adapter_names.h"

#include <QCoreApplication>

namespace zelk {
namespace {

QString dotted(std::uint32_t hostOrder) {
    return QString::fromStdString(adapterAddressText(hostOrder));
}

}  // namespace

QString adapterListLabel(const LocalAdapter& adapter) {
    return QStringLiteral("%1  (%2)")
        .arg(dotted(adapter.hostOrder), QString::fromLocal8Bit(adapter.name.c_str()));
}

QString adapterInUseText(std::optional<std::uint32_t> hostOrder) {
    if (!hostOrder) return QCoreApplication::translate("zelk::StatusLine", "chosen by the system");
    // If two interfaces have the same address, the first one listed gives the name.
    for (const LocalAdapter& adapter : getLocalAdapters())
        if (adapter.hostOrder == *hostOrder)
            return QStringLiteral("%1 (%2)").arg(dotted(*hostOrder),
                                                 QString::fromLocal8Bit(adapter.name.c_str()));
    return dotted(*hostOrder);
}

// Puts the failed request and the reason on two lines, then an empty line and what discovery goes
// on with. An absent adapter gets its own whole sentence, so adapterInUseText is called here only
// with an address.
QString adapterChangeFailureText(std::optional<std::uint32_t> requested, const QString& why,
                                 std::optional<std::uint32_t> current) {
    const QString wanted =
        requested ? QCoreApplication::translate("zelk::AdapterChange",
                                                "Discovery could not change to the adapter %1:")
                        .arg(adapterInUseText(requested))
                  : QCoreApplication::translate(
                        "zelk::AdapterChange",
                        "Discovery could not change to the adapter the system chooses:");
    const QString goesOn =
        current ? QCoreApplication::translate("zelk::AdapterChange", "It goes on through %1.")
                      .arg(adapterInUseText(current))
                : QCoreApplication::translate("zelk::AdapterChange",
                                              "It goes on through the adapter the system chooses.");
    return wanted + u'\n' + why + QStringLiteral("\n\n") + goesOn;
}

}  // namespace zelk
