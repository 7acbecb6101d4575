#include "ui/adapter_settings.h"

#include <QString>
#include <QVariant>
#include <memory>

#include "net/local_adapters.h"
#include "ui/program_settings.h"
#include "ui/settings_line_writer.h"

namespace zelk {
namespace {

constexpr char kAdapterChoiceEntry[] = "AdapterChoice";
constexpr char kAtEveryStartEntry[] = "AdapterAtEveryStart";
constexpr char kDiscoverySection[] = "Discovery";

QString generalKey(const char* entry) {
    return QString::fromLatin1(kProfileSection) + u'/' + QString::fromLatin1(entry);
}

int storedNumber(QSettings& settings, const char* key, int lowest, int highest, int fallback) {
    bool ok = false;
    const int n =
        settings.value(QString::fromLatin1(kDiscoverySection) + u'/' + QString::fromLatin1(key))
            .toString()
            .trimmed()
            .toInt(&ok);
    return ok && n >= lowest && n <= highest ? n : fallback;
}

bool writeGeneral(const char* entry, const QString& value) {
    // The file spells the group General as [%General] (QSettings' own spelling).
    return writeSettingsLine(openProgramSettings()->fileName(),
                             QStringLiteral("%") + QString::fromLatin1(kProfileSection),
                             QString::fromLatin1(entry), value);
}

}  // namespace

StoredAdapterChoice storedAdapterChoice() {
    const std::unique_ptr<QSettings> settings = openProgramSettings();
    const QString choice =
        settings->value(generalKey(kAdapterChoiceEntry)).toString().trimmed().toLower();
    StoredAdapterChoice stored;
    stored.address = storedAdapter();
    stored.all = choice == QLatin1String("all") || stored.address == 0;
    stored.atEveryStart = settings->value(generalKey(kAtEveryStartEntry)).toString().trimmed() ==
                          QLatin1String("true");
    return stored;
}

bool storeAdapterChoice(const StoredAdapterChoice& choice) {
    bool ok = true;
    if (!choice.all) ok = storeAdapter(choice.address);
    ok = writeGeneral(kAdapterChoiceEntry,
                      choice.all ? QStringLiteral("all") : QStringLiteral("address")) &&
         ok;
    return writeGeneral(kAtEveryStartEntry,
                        choice.atEveryStart ? QStringLiteral("true") : QStringLiteral("false")) &&
           ok;
}

DiscoveryOptions storedDiscoveryOptions() {
    const std::unique_ptr<QSettings> settings = openProgramSettings();
    DiscoveryOptions options;
    options.requests = storedNumber(*settings, "Requests", 1, kMaxDiscoveryRequests, 1);
    options.replyPort =
        static_cast<std::uint16_t>(storedNumber(*settings, "ReplyPort", 0, 65535, 0));
    options.maxSeconds = storedNumber(*settings, "MaxSeconds", kMinPassSeconds, kMaxPassSeconds, 0);
    return options;
}

}  // namespace zelk
