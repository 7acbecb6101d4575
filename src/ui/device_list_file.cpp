/*
 * Turns a list of devices into CSV or JSON bytes and hands them to replaceUserFile in a single
 * call, so the whole text exists before any writing starts.
 */
#include "ui/device_list_file.h"

#include <QFile>
#include <QFileInfo>

#include "export/device_export.h"
#include "files/whole_file_write.h"
#include "net/adapter_set.h"

namespace zelk {

DeviceListFormat deviceListFormatFor(const QString& fileName, DeviceListFormat filterChoice) {
    // suffix() takes what follows the last dot, so "rack.old.CSV" gives Csv, while "rack.txt" and
    // "rack" fall through to filterChoice.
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
    // names stays default-constructed when no adapter column is wanted; both exporters receive it
    // either way.
    if (adapters == AdapterColumn::With) names = searchAdapterColumnText;
    const std::string bytes =
        format == DeviceListFormat::Csv
            ? devicesAsCsv(devices, CsvCells::FormulaGuarded, userTexts, names)
            : devicesAsJson(devices, JsonFields::Columns, userTexts, names);
    std::string failure;
    if (!replaceUserFile(QFile::encodeName(path).toStdString(), bytes, failure))
        return QString::fromLocal8Bit(failure.c_str());
    return std::nullopt;
}

}  // namespace zelk
