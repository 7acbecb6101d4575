// The filter, the copied text and the saved list on their own, over a DeviceTableModel:
// the window's tests (main_window_lists_test.cpp) then show them wired to its keys.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "export/device_export.h"
#include "support/csv_reader.h"
#include "ui/device_filter_model.h"
#include "ui/device_list_file.h"
#include "ui/device_table_model.h"
#include "ui/tab_separated_rows.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

// Read through the filter, so the result holds the rows it lets through, in the order it shows
// them.
std::vector<std::string> shownMacs(const DeviceFilterModel& filter) {
    std::vector<std::string> macs;
    for (int row = 0; row < filter.rowCount(); ++row)
        macs.push_back(filter.index(row, ColumnMac).data().toString().toStdString());
    return macs;
}

// The filter is attached before the devices are shown, so it has to follow the model's change.
// m_model is declared before m_filter: members are destroyed in reverse order, so the filter goes
// while its source still exists.
class DeviceRows : public ::testing::Test {
  protected:
    void SetUp() override {
        m_filter.setSourceModel(&m_model);
        m_model.showDevices(std::make_shared<const std::vector<DeviceRecord>>(m_devices));
    }

    const std::vector<DeviceRecord> m_devices = {
        testDevice(0x0B, "127.1.0.2", "Hall 3", 1),  // Kestrel 8
        testDevice(0x1C, "127.1.0.12",
                   "Gr\xC3\xB6\xC3\x9F"
                   "e",
                   2),                                // Kestrel 16
        testDevice(0xA1, "0.0.0.0", "tab\there", 5),  // Harrier
    };
    DeviceTableModel m_model;
    DeviceFilterModel m_filter;
};

TEST_F(DeviceRows, TheFilterKeepsRowsWhoseTextHoldsItInAnyColumn) {
    const std::string b = macText(0x0B), c = macText(0x1C), a = macText(0xA1);
    struct Case {
        const char* text;
        std::vector<std::string> shown;  // in the source's order (by IP address)
    };
    const Case cases[] = {
        {"127.1.0.2", {b}},                                 // IP address
        {"127.1.0.1", {c}},                                 // ...part of 127.1.0.12 only
        {"0.0.0.0", {a}},      {"02:5a:00:00:00:0b", {b}},  // MAC with colons, any case
        {"025A0000001C", {c}},                              // ...and without
        {"00:a1", {a}},        {"hall", {b}},               // name
        {"GR\xC3\x96", {c}},                                // non-ASCII, case-insensitive
        {"kestrel", {b, c}},                                // product
        {"KESTREL 16", {c}},   {"  harrier  ", {a}},  // blanks around the text are not searched for
        {"", {a, b, c}},       {"nowhere", {}},
        {"0b:1c", {}},  // colons do not join two devices' MACs
    };
    // One filter takes all the texts in turn, so nothing of an earlier text may linger: the empty
    // one must bring back all three rows after "harrier" left one.
    for (const Case& test : cases) {
        m_filter.setFilterText(QString::fromUtf8(test.text));
        EXPECT_EQ(shownMacs(m_filter), test.shown) << test.text;
    }
}

TEST_F(DeviceRows, TheFilterFollowsNewRowsAndTheSourcesOrder) {
    m_filter.setFilterText("kestrel");
    ASSERT_EQ(shownMacs(m_filter).size(), 2u);
    m_model.sort(ColumnAddress, Qt::DescendingOrder);
    EXPECT_EQ(shownMacs(m_filter), (std::vector{macText(0x1C), macText(0x0B)}));

    // A new pass: the rows' texts it keeps are those of the new devices.
    m_model.showDevices(std::make_shared<const std::vector<DeviceRecord>>(
        std::vector{testDevice(0x0B, "127.1.0.2", "Kestrel's hall", 0)}));
    EXPECT_EQ(shownMacs(m_filter), (std::vector{macText(0x0B)}));
    EXPECT_EQ(m_filter.deviceAt(0)->mac, m_devices[0].mac);

    // The placeholder row is never filtered away.
    for (auto placeholder :
         {DeviceTableModel::Placeholder::Searching, DeviceTableModel::Placeholder::NothingFound}) {
        m_model.showPlaceholder(placeholder);
        ASSERT_EQ(m_filter.rowCount(), 1);
        EXPECT_FALSE(m_filter.index(0, 0).data().toString().isEmpty());
        // The placeholder is a row without a device, so code that takes a device from a filter row
        // has to expect null.
        EXPECT_EQ(m_filter.deviceAt(0), nullptr);
    }
}

TEST_F(DeviceRows, CopiedRowsAreTabSeparatedWithAHeading) {
    EXPECT_EQ(tabSeparatedRows(m_filter, {2, 0}).toStdString(),
              "IP Address\tMAC Address\tName\tProduct\tLabel\tSeen\n"
              "127.1.0.12\t" +
                  macText(0x1C) +
                  "\tGr\xC3\xB6\xC3\x9F"
                  "e\tKestrel 16\t\t\n"
                  "0.0.0.0\t" +
                  macText(0xA1) + "\ttab\\there\tHarrier\t\t\n");
}

TEST_F(DeviceRows, ADeviceWithAConflictingReplyShowsTheWarningIconAndTooltip) {
    std::vector<DeviceRecord> devices = m_devices;
    devices[1].conflictingReply = 1;
    m_model.showDevices(std::make_shared<const std::vector<DeviceRecord>>(devices));
    // Rows are looked up by MAC because a position in the vector is not a row: devices[1] is shown
    // at row 2.
    const int flagged = m_model.rowOf(devices[1].mac), plain = m_model.rowOf(devices[0].mac);
    EXPECT_EQ(m_model.imageAt(flagged), RowImage::Conflict);
    EXPECT_EQ(m_model.imageAt(plain), RowImage::Device);
    for (int column = 0; column < m_model.columnCount(); ++column) {
        EXPECT_EQ(m_model.index(flagged, column).data(Qt::ToolTipRole).toString(),
                  QStringLiteral("two devices answered for this MAC"));
        EXPECT_FALSE(m_model.index(plain, column).data(Qt::ToolTipRole).isValid());
    }
}

// The order made on another thread at a pass's end is taken only for the devices and the
// column it was made for; otherwise the rows are sorted as if none had been made.
TEST_F(DeviceRows, APreparedOrderIsTakenOnlyForItsDevicesAndColumn) {
    using Devices = DeviceTableModel::Devices;
    const Devices three = std::make_shared<const std::vector<DeviceRecord>>(m_devices);
    const Devices two = std::make_shared<const std::vector<DeviceRecord>>(
        std::vector<DeviceRecord>{m_devices[2], m_devices[0]});
    auto macsOf = [](const DeviceTableModel& model) {
        std::vector<std::string> macs;
        for (int row = 0; row < model.rowCount(); ++row)
            macs.push_back(model.index(row, ColumnMac).data().toString().toStdString());
        return macs;
    };
    const std::string b = macText(0x0B), c = macText(0x1C), a = macText(0xA1);
    struct Case {
        const char* what;
        Devices prepared, shown;
        int sortBefore;  // the column sorted by between the preparation and the rows
        std::vector<std::string> rows;
    };
    // As positions in three, the address order is 2, 0, 1. Applied to the two devices of two, it
    // would point past their end; an order made for two would leave out 0x1C when three are shown.
    // By name the order is c, b, a, which tells a fresh sort from the prepared a, b, c.
    const Case cases[] = {
        {"the same devices", three, three, ColumnAddress, {a, b, c}},
        {"the column changed meanwhile", three, three, ColumnName, {c, b, a}},
        {"other devices", three, two, ColumnAddress, {a, b}},
        {"fewer devices prepared than shown", two, three, ColumnAddress, {a, b, c}},
    };
    for (const Case& test : cases) {
        // A new model for each case, since a sort column or a prepared order kept from the last
        // one could change the result.
        DeviceTableModel model;
        model.prepareDevices(test.prepared);
        // The sort has to come between the other two calls: in the second case it is what puts the
        // prepared order out of date.
        model.sort(test.sortBefore, Qt::AscendingOrder);
        model.showDevices(test.shown);
        EXPECT_EQ(macsOf(model), test.rows) << test.what;
    }
}

// Rows listed greyed follow the search's own devices: with those prepared, only the greyed
// ones are sorted at the rows' change and merged in. The rows come out as a sort of them
// all gives, by every column both ways, ties in the name and product included.
TEST(DeviceRowsWithGreyed, RowsMergedBehindAPreparedOrderAreInTheOrderOfAWholeSort) {
    using Devices = DeviceTableModel::Devices;
    // Ties run across both lists: Hall 12 names 0x31, 0x77 and the greyed 0x06, and product 10
    // belongs to 0x05, 0x40 and the greyed 0x01. A merge that settled ties otherwise than the
    // whole sort would show in the rows.
    const std::vector<DeviceRecord> found = {
        testDevice(0x31, "127.1.0.9", "Hall 12", 1),   testDevice(0x05, "127.1.0.2", "Hall 3", 10),
        testDevice(0x77, "127.1.0.5", "Hall 12", 1),   testDevice(0x12, "0.0.0.0", "", 99),
        testDevice(0x40, "127.1.0.1", "Hall 120", 10),
    };
    const std::vector<DeviceRecord> greyed = {
        testDevice(0x06, "127.1.0.3", "Hall 12", 1),
        testDevice(0x90, "127.1.0.4", "Hall 3", 99),
        testDevice(0x01, "127.1.0.8", "", 10),
    };
    const Devices search = std::make_shared<const std::vector<DeviceRecord>>(found);
    std::vector<DeviceRecord> all = found;
    all.insert(all.end(), greyed.begin(), greyed.end());
    const Devices rows = std::make_shared<const std::vector<DeviceRecord>>(all);
    auto macsOf = [](const DeviceTableModel& model) {
        std::vector<std::string> macs;
        for (int row = 0; row < model.rowCount(); ++row)
            macs.push_back(model.index(row, ColumnMac).data().toString().toStdString());
        return macs;
    };
    for (int column : {ColumnAddress, ColumnMac, ColumnName, ColumnModel}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            DeviceTableModel merged, whole;
            // The column is set before the preparation because a prepared order is taken for no
            // other column; set afterwards, the rows would be sorted as if none had been made and
            // the merge would go untested.
            merged.sort(column, order);
            whole.sort(column, order);
            merged.prepareDevices(search);
            merged.showDevices(rows, search);
            whole.showDevices(rows);
            EXPECT_EQ(macsOf(merged), macsOf(whole)) << "column " << column << " order " << order;
            // Two equal lists could both lack the same device. The count and the lookup of each
            // MAC, there and back, rule that out.
            ASSERT_EQ(merged.rowCount(), static_cast<int>(all.size()));
            for (const DeviceRecord& device : all)
                EXPECT_EQ(merged.deviceAt(merged.rowOf(device.mac))->mac, device.mac);
        }
    }
}

// The window shows names by the one rule: what would act (controls, bidirectional controls,
// zero-width characters, separators) as visible escapes.
TEST_F(DeviceRows, NamesThatWouldActShowInTheVisibleForm) {
    const std::vector<DeviceRecord> devices = {
        testDevice(1, "127.1.0.1",
                   "Good \xE2\x80\xAE"
                   "1gpj.exe",
                   1),
        testDevice(2, "127.1.0.2", "esc\x1B[2J zero\xE2\x80\x8Bwidth\xE2\x80\xA9", 1),
    };
    m_model.showDevices(std::make_shared<const std::vector<DeviceRecord>>(devices));
    EXPECT_EQ(m_model.index(m_model.rowOf(devices[0].mac), ColumnName).data().toString(),
              QStringLiteral("Good \\u202E1gpj.exe"));
    EXPECT_EQ(m_model.index(m_model.rowOf(devices[1].mac), ColumnName).data().toString(),
              QStringLiteral("esc\\x1B[2J zero\\u200Bwidth\\u2029"));
}

// The table, the filter and the saved file say the same of each device: one table of rows,
// each field's text as the row shows it and as the file holds it.
TEST(DeviceFieldTexts, TheTableTheFilterAndTheFileAgree) {
    struct Row {
        DeviceRecord device;
        const char *ip, *shownName, *fileName, *product;
    };
    // The byte FF is not valid UTF-8 and becomes U+FFFD, in bytes EF BF BD, in row and file alike.
    // In the last name the tab turns into an escape while the comma and quotes stay, so the file
    // has to quote that cell for it to read back whole.
    const Row rows[] = {
        {testDevice(0x0B, "127.1.0.2", "Hall 3", 1), "127.1.0.2", "Hall 3", "Hall 3", "Kestrel 8"},
        {testDevice(0x1C, "0.0.0.0", "bad \xFF byte", 10), "0.0.0.0", "bad \xEF\xBF\xBD byte",
         "bad \xEF\xBF\xBD byte", "Zelk Solo Plant Link"},
        {testDevice(0xA1, "127.255.0.1", "a,\"b\"\tc", 99), "127.255.0.1", "a,\"b\"\\tc",
         "a,\"b\"\\tc", "Unknown"},
    };
    std::vector<DeviceRecord> devices;
    for (const Row& row : rows) devices.push_back(row.device);
    DeviceTableModel model;
    DeviceFilterModel filter;
    filter.setSourceModel(&model);
    model.showDevices(std::make_shared<const std::vector<DeviceRecord>>(devices));

    QStringList headings;
    for (int column = 0; column < model.columnCount(); ++column)
        headings << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headings.join(','), "IP Address,MAC Address,Name,Product,Label,Seen");
    const std::optional<CsvRows> file = readCsvStrictly(devicesAsCsv(devices, CsvCells::Raw));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->size(), std::size(rows) + 1);
    EXPECT_EQ((*file)[0], (std::vector<std::string>{"ip", "mac", "name", "product", "mask",
                                                    "gateway", "warning"}));

    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // The devices' MACs differ in their last byte alone, so that byte is enough to rebuild the
        // text.
        const std::string mac = macText(row.device.mac[5]);
        SCOPED_TRACE(mac);
        // The table is sorted by address and puts 0x1C first, so the row is looked up by MAC. The
        // file keeps the order given, which is why its line is i + 1, just past the heading.
        const int shown = model.rowOf(row.device.mac);
        const std::string texts[] = {row.ip, mac, row.shownName, row.product};
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(model.index(shown, column).data().toString().toStdString(), texts[column]);
            filter.setFilterText(QString::fromStdString(texts[column]));
            const std::vector<std::string> found = shownMacs(filter);
            // Other rows may match the text as well, so the device need not be the sole one found.
            EXPECT_NE(std::find(found.begin(), found.end(), mac), found.end()) << texts[column];
        }
        const std::vector<std::string>& line = (*file)[i + 1];
        ASSERT_GE(line.size(), 4u);
        EXPECT_EQ(line[0], row.ip);
        EXPECT_EQ(line[1], mac);
        EXPECT_EQ(line[2], row.fileName);
        EXPECT_EQ(line[3], row.product);
    }
}

class SavedList : public ::testing::Test {
  protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    QTemporaryDir m_dir;
    // In neither address nor MAC order (2, 1, 3), so a writer that sorted them would be noticed.
    const std::vector<DeviceRecord> m_devices = {
        testDevice(2, "127.1.0.2", "Comma, Inc.", 1),
        testDevice(1, "127.1.0.1", "Say \"hi\"\nand bye", 16),
        testDevice(3, "0.0.0.0",
                   "Gr\xC3\xB6\xC3\x9F"
                   "e \xE6\x97\xA5",
                   2),
    };
};

TEST_F(SavedList, ReadsBackInTheOrderGivenThroughIndependentParsers) {
    // saveDeviceList returns the reason for a failure, so no value means success.
    ASSERT_FALSE(saveDeviceList(path("list.csv"), m_devices, DeviceListFormat::Csv));
    const auto rows = readCsvStrictly(contents(path("list.csv")).toStdString());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[0], (std::vector<std::string>{"ip", "mac", "name", "product", "mask",
                                                    "gateway", "warning"}));
    EXPECT_EQ((*rows)[1], (std::vector<std::string>{"127.1.0.2", macText(2), "Comma, Inc.",
                                                    "Kestrel 8", "255.0.0.0", "127.0.0.1", ""}));
    EXPECT_EQ((*rows)[2][2], "Say \"hi\"\\nand bye");  // the visible form
    EXPECT_EQ((*rows)[3][2],
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE6\x97\xA5");

    ASSERT_FALSE(saveDeviceList(path("list.json"), m_devices, DeviceListFormat::Json));
    const auto json = nlohmann::json::parse(contents(path("list.json")).toStdString());
    ASSERT_EQ(json.size(), 3u);
    // Compared as a whole object, so a further key would fail: this device gets no warning key,
    // where the CSV line keeps an empty cell for it.
    EXPECT_EQ(json[0], (nlohmann::json{{"ip", "127.1.0.2"},
                                       {"mac", macText(2)},
                                       {"name", "Comma, Inc."},
                                       {"product", "Kestrel 8"},
                                       {"mask", "255.0.0.0"},
                                       {"gateway", "127.0.0.1"}}));
    // JSON carries the real line break, where the CSV cell above has a backslash and an n.
    EXPECT_EQ(json[1]["name"], "Say \"hi\"\nand bye");
    EXPECT_EQ(json[2]["name"],
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE6\x97\xA5");
}

TEST_F(SavedList, TheFormatFollowsTheExtensionElseTheDialogsChoice) {
    using F = DeviceListFormat;
    struct Case {
        const char* name;
        F chosen, written;
    };
    // a.csv and a.JSON come with the opposite choice, so the extension must win, whatever its
    // case; a.json.csv goes by its last part. The two names without a known extension have
    // different choices, so a fixed default would fail one of them.
    for (const Case& c : {Case{"a.csv", F::Json, F::Csv}, Case{"a.JSON", F::Csv, F::Json},
                          Case{"a.txt", F::Json, F::Json}, Case{"devices", F::Csv, F::Csv},
                          Case{"a.json.csv", F::Json, F::Csv}})
        EXPECT_EQ(deviceListFormatFor(QString::fromLatin1(c.name), c.chosen), c.written) << c.name;
}

// A save that fails halfway (here the file size limit, which holds even for root) leaves
// the file that was there as it was, and says why.
TEST_F(SavedList, AFailedSaveLeavesAnExistingFileUntouched) {
    const QString target = path("list.csv");
    {
        // The braces close the file before the save, so the old text is written out by then.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old list\n");
    }
    std::vector<DeviceRecord> many;
    // Address and MAC alone take 9 + 17 characters a line, 5200 for 200 lines, which is beyond the
    // limit of 4096 set below.
    for (unsigned i = 0; i < 200; ++i) many.push_back(testDevice(i, "127.1.0.1", "a device", 1));

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // A write past the limit raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write fails with an error that can be reported.
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // The soft limit alone is lowered, since a process may raise it again up to the unchanged hard
    // one without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::optional<QString> failure = saveDeviceList(target, many, DeviceListFormat::Csv);
    // Put back before the assertions that follow, since a failed ASSERT leaves the function and
    // the limit would then hold for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldSignal);

    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(contents(target), QByteArray("the old list\n"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"list.csv"})
        << "no temporary file left";

    // A folder that does not exist: nothing is made, and the reason is given.
    const auto missing = saveDeviceList(path("gone/list.csv"), many, DeviceListFormat::Csv);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->isEmpty());
}

}  // namespace
}  // namespace zelk::test
