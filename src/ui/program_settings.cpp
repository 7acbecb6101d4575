#include "ui/program_settings.h"

#include <QString>
#include <QVariant>

#include "net/local_adapters.h"
#include "ui/product_info.h"

namespace zelk {
namespace {

QString lastAdapterKey() {
    return QString::fromLatin1(kProfileSection) + u'/' + QString::fromLatin1(kLastAdapterEntry);
}

}  // namespace

std::unique_ptr<QSettings> openProgramSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kOrganizationName),
                                       QString::fromLatin1(kApplicationName));
}

std::uint32_t storedAdapter() {
    const QVariant value = openProgramSettings()->value(lastAdapterKey());
    bool ok = false;
    // Written unsigned; an older signed form (a negative int) reads the same 32 bits.
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return 0;
    return static_cast<std::uint32_t>(n);
}

bool storeAdapter(std::uint32_t hostOrder) {
    auto settings = openProgramSettings();
    settings->setValue(lastAdapterKey(), QString::number(hostOrder));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

}  // namespace zelk
