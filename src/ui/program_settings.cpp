#include "ui/program_settings.h"

#include <QString>
#include <QVariant>

#include "net/local_adapters.h"
#include "ui/product_info.h"
#include "ui/settings_line_writer.h"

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
    // One line written, not the file rewritten through QSettings, whose reader would
    // change a default password such as pa;ss,word on the way. The file spells the group
    // "General" as [%General].
    return writeSettingsLine(openProgramSettings()->fileName(),
                             QStringLiteral("%") + QString::fromLatin1(kProfileSection),
                             QString::fromLatin1(kLastAdapterEntry), QString::number(hostOrder));
}

}  // namespace zelk
