#include "ui/device_list_file.h"

#include <QFileInfo>
#include <QSaveFile>

#include "export/device_export.h"
#include "net/adapter_set.h"

namespace zelk {

DeviceListFormat deviceListFormatFor(const QString& fileName, DeviceListFormat filterChoice) {
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return DeviceListFormat::Csv;
    if (suffix.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return DeviceListFormat::Json;
    return filterChoice;
}

std::optional<QString> saveDeviceList(const QString& path, const std::vector<DeviceRecord>& devices,
                                      DeviceListFormat format, const UserTextsOf& userTexts,
                                      AdapterColumn adapters) {
    AdapterNamesOf names;
    if (adapters == AdapterColumn::With) names = searchAdapterColumnText;
    const std::string bytes =
        format == DeviceListFormat::Csv
            ? devicesAsCsv(devices, CsvCells::FormulaGuarded, userTexts, names)
            : devicesAsJson(devices, JsonFields::Columns, userTexts, names);
    QSaveFile file(path);
    // Unbuffered: Qt 6.4's commit() does not see a failure of its final flush (a full disk,
    // the file size limit) and renames a cut-off file into place. Written directly, every
    // short write is seen here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    const auto size = static_cast<qint64>(bytes.size());
    // A short write carries no error; the next one then fails with the system's reason.
    for (qint64 done = 0; done < size;) {
        const qint64 written = file.write(bytes.data() + done, size - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        done += written;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace zelk
