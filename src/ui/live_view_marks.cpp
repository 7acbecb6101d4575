/*
 * Compares each finished search with the rows listed before it and keeps, by MAC address, what the
 * table says of each device. takeSearch() works out the new, changed and silent devices and stores
 * the search; rows() then builds the list, and seen(), toolTip() and marked() look up the marks
 * for one row. Devices that stopped answering stay in m_gone and take part in the next comparison.
 * rows() also notes which rows came from the book alone, and answering() relies on that, so its
 * answers match the rows last listed.
 */
#include "ui/live_view_marks.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <future>
#include <span>

#include "registry/search_comparison.h"
#include "ui/address_strings.h"

namespace zelk {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("zelk::LiveViewMarks", text);
}

// The length is bounded by the field, so a name that fills it without a terminating zero is not
// read past its end.
QString nameOf(const DeviceRecord& device) {
    return QString::fromUtf8(device.name, qstrnlen(device.name, sizeof device.name));
}

QString timeText(const QDateTime& time) {
    return time.time().toString(QStringLiteral("HH:mm:ss"));
}

// "was 127.1.0.1, name Hall" with only what changed.
QString wasText(const DeviceRecord& before, unsigned changes) {
    QStringList parts;
    if (changes & ChangedAddress)
        parts << QCoreApplication::translate("zelk::LiveViewMarks", "address %1")
                     .arg(ipv4QString(before.ip));
    if (changes & ChangedMask)
        parts << QCoreApplication::translate("zelk::LiveViewMarks", "mask %1")
                     .arg(ipv4QString(before.mask));
    if (changes & ChangedGateway)
        parts << QCoreApplication::translate("zelk::LiveViewMarks", "gateway %1")
                     .arg(ipv4QString(before.gateway));
    if (changes & ChangedName)
        parts << QCoreApplication::translate("zelk::LiveViewMarks", "name \"%1\"")
                     .arg(nameOf(before));
    // modelName() can return null for a product it has no name for; the text is then empty.
    if (changes & ChangedProduct) {
        const char* model = modelName(before);
        parts << QCoreApplication::translate("zelk::LiveViewMarks", "product %1")
                     .arg(QString::fromLatin1(model ? model : ""));
    }
    return QCoreApplication::translate("zelk::LiveViewMarks", "Before: %1")
        .arg(parts.join(QStringLiteral(", ")));
}

}  // namespace

// Packs the bytes into one integer, first byte highest, so different addresses get different keys:
// 00:00:00:00:01:02 becomes 0x0102, which is 258.
std::size_t LiveViewMarks::MacHash::operator()(const MacAddress& mac) const {
    std::uint64_t key = 0;
    for (std::uint8_t byte : mac) key = key << 8 | byte;
    return std::hash<std::uint64_t>()(key);
}

// The order of steps matters: the comparison holds indexes into the old rows, so m_current, m_gone
// and m_lastEnded must keep their old values until the marks are made.
void LiveViewMarks::takeSearch(DeviceSnapshot search, const QDateTime& ended, SearchStart start) {
    static const DeviceSnapshot none = std::make_shared<const std::vector<DeviceRecord>>();
    if (!search) search = none;
    ++m_searches;
    // With m_gone emptied here, the comparison below is with m_current alone. A device greyed
    // until now leaves the list, and if it answers this search it counts as new.
    if (start == SearchStart::ByUser) {
        m_marks.clear();
        m_gone.clear();
    }
    // The rows still greyed from earlier searches take part as if they had answered.
    // The search's records are shared, never copied: at 50,000 devices a copy was most of
    // the time from the pass's end to the rows.
    std::span<const DeviceRecord> before;
    if (m_current) before = *m_current;
    // Held until the marks below are made from it.
    const Rows joined = m_gone.empty() ? nullptr : this->joined();
    if (joined) before = *joined;
    // The cached array is out of date once this search is taken; the local pointer keeps the old
    // one alive for the span.
    m_joined.reset();
    // Fewer devices than before: some are certainly listed greyed, behind a copy of the
    // search's own records, which (27 MB at 50,000) is made on another thread meanwhile.
    std::future<std::shared_ptr<std::vector<DeviceRecord>>> rowsCopy;
    // The room is enough because the gone devices are a subset of the rows before: with 10 rows
    // before and 8 answers, room for 18 holds the 8 and at most 10 gone. The lambda holds its own
    // reference to the search. When the count did not fall, joined() makes the array later if it
    // is needed.
    if (m_searches > 1 && search->size() < before.size())
        rowsCopy = std::async(std::launch::async, [search, room = search->size() + before.size()] {
            auto rows = std::make_shared<std::vector<DeviceRecord>>();
            rows->reserve(room);
            rows->insert(rows->end(), search->begin(), search->end());
            return rows;
        });
    // The first search marks nothing: its list of every device as new would only cost memory.
    const SearchComparison comparison =
        m_searches == 1 ? SearchComparison{} : compareSearches(before, *search);
    if (m_searches > 1) markNewAndChanged(before, *search, comparison);
    markGone(before, comparison.gone, ended);
    if (rowsCopy.valid()) {
        std::shared_ptr<std::vector<DeviceRecord>> rows = rowsCopy.get();
        rows->insert(rows->end(), m_gone.begin(), m_gone.end());  // within the room
        m_joined = std::move(rows);
    }
    // Only now may the old records go, since the span may have pointed into them.
    m_current = std::move(search);
    m_lastEnded = ended;
    dropPlainMarks();
}

void LiveViewMarks::markNewAndChanged(std::span<const DeviceRecord> before,
                                      std::span<const DeviceRecord> after,
                                      const SearchComparison& comparison) {
    // Indexing creates the mark if there is none.
    for (std::size_t i : comparison.added) m_marks[after[i].mac].kind = Kind::New;
    for (const auto& changed : comparison.changed) {
        Mark& mark = m_marks[before[changed.before].mac];
        if (mark.kind == Kind::New) continue;  // a new device is just new
        if (mark.changes == 0)
            mark.before = std::make_unique<const DeviceRecord>(before[changed.before]);
        // Against what it was when the marks began, so a change back clears the mark.
        mark.changes = deviceChanges(*mark.before, after[changed.after]);
    }
}

void LiveViewMarks::markGone(std::span<const DeviceRecord> before,
                             std::span<const std::size_t> gone, const QDateTime& ended) {
    // before ends with the rows greyed so far: those not gone again answer again, and those
    // that are keep the time they were last seen.
    const std::size_t greyedFrom = before.size() - m_gone.size();
    // One flag for each row greyed so far. With 10 rows before, 2 of them greyed, greyedFrom is 8,
    // and a gone index of 9 sets stillGone[1].
    std::vector<bool> stillGone(m_gone.size(), false);
    std::vector<DeviceRecord> nowGone;
    nowGone.reserve(gone.size());
    for (std::size_t i : gone) {
        if (i >= greyedFrom) {
            stillGone[i - greyedFrom] = true;
        } else {
            // Only the kind and the time are set, so changes noted earlier stay in the mark and
            // show again in the tooltip. m_lastEnded is still the end of the search before, the
            // last one this device answered.
            Mark& mark = m_marks[before[i].mac];
            mark.kind = Kind::NotAnswering;
            mark.lastAnswered = m_lastEnded.isValid() ? m_lastEnded : ended;
        }
        nowGone.push_back(before[i]);
    }
    // A greyed device that is not gone again has answered; its mark returns to Answering, and
    // dropPlainMarks() removes it unless it also records changes.
    for (std::size_t k = 0; k < m_gone.size(); ++k)
        if (const auto found = m_marks.find(m_gone[k].mac); !stillGone[k] && found != m_marks.end())
            found->second.kind = Kind::Answering;
    // Replaced last, because the loops above need the old rows at their old positions.
    m_gone = std::move(nowGone);
}

// Runs after each search. The count starts from zero, since marks may have been cleared or changed
// kind.
void LiveViewMarks::dropPlainMarks() {
    m_newCount = 0;
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        if (it->second.kind == Kind::Answering && it->second.changes == 0) {
            it = m_marks.erase(it);
            continue;
        }
        m_newCount += it->second.kind == Kind::New;
        ++it;
    }
}

// Returns the cheapest array that will do: the search's own records when nothing is added, the
// cached joined() when only greyed rows are, and a fresh array on each call when the book adds
// rows, as the book can differ between calls.
LiveViewMarks::Rows LiveViewMarks::rows(bool remembered) const {
    static const Rows none = std::make_shared<const std::vector<DeviceRecord>>();
    const DeviceBook* book = this->book();
    // Cleared before the early returns, so that listing without the book leaves no device counted
    // as remembered.
    m_remembered.clear();
    const bool fromBook = remembered && book && !book->empty();
    if (m_gone.empty() && !fromBook) return m_current ? m_current : none;
    if (!fromBook) return joined();
    const std::size_t current = m_current ? m_current->size() : 0;
    auto rows = std::make_shared<std::vector<DeviceRecord>>();
    rows->reserve(current + m_gone.size() + book->size());
    if (m_current) rows->insert(rows->end(), m_current->begin(), m_current->end());
    rows->insert(rows->end(), m_gone.begin(), m_gone.end());
    {
        // Addresses already listed, answering or greyed, so that the book does not add a second
        // row for them.
        std::unordered_set<MacAddress, MacHash> listed;
        listed.reserve(rows->size());
        for (const DeviceRecord& row : *rows) listed.insert(row.mac);
        // An entry whose lastSeen is 0 is left out.
        for (const BookEntryView entry : book->entries())
            if (!listed.count(entry.mac) && entry.lastSeen != 0) {
                rows->push_back(rowOfBookEntry(entry));
                m_remembered.insert(entry.mac);
            }
    }
    return rows;
}

// Keeps the searched devices first and the greyed ones last, the order markGone() counts on. The
// result is cached until the next takeSearch().
LiveViewMarks::Rows LiveViewMarks::joined() const {
    if (m_joined) return m_joined;
    auto rows = std::make_shared<std::vector<DeviceRecord>>();
    rows->reserve((m_current ? m_current->size() : 0) + m_gone.size());
    if (m_current) rows->insert(rows->end(), m_current->begin(), m_current->end());
    rows->insert(rows->end(), m_gone.begin(), m_gone.end());
    m_joined = std::move(rows);
    return m_joined;
}

// The pointer holds until the next takeSearch(), which may erase the mark.
const LiveViewMarks::Mark* LiveViewMarks::markOf(const MacAddress& mac) const {
    const auto found = m_marks.find(mac);
    return found == m_marks.end() ? nullptr : &found->second;
}

// A mark decides first. Without one, a device counts as answering unless rows() last took it from
// the book.
bool LiveViewMarks::answering(const MacAddress& mac) const {
    const Mark* mark = markOf(mac);
    if (mark) return mark->kind != Kind::NotAnswering;
    return m_remembered.count(mac) == 0;
}

// A greyed device is not marked, even if its mark records changes.
bool LiveViewMarks::marked(const DeviceRecord& device) const {
    const Mark* mark = markOf(device.mac);
    return mark && (mark->kind == Kind::New || (mark->kind == Kind::Answering && mark->changes));
}

QString LiveViewMarks::label(const DeviceRecord& device) const {
    const DeviceBook* book = this->book();
    if (!book) return {};
    const std::string_view label = book->labelOf(device.mac);
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

// The view owns no text, so use it before the book can be replaced.
std::string_view LiveViewMarks::labelText(const DeviceRecord& device) const {
    const DeviceBook* book = this->book();
    return book ? book->labelOf(device.mac) : std::string_view();
}

QString LiveViewMarks::seen(const DeviceRecord& device) const {
    const DeviceBook* book = this->book();
    if (const Mark* mark = markOf(device.mac)) {
        switch (mark->kind) {
            case Kind::New:
                return tr("New");
            case Kind::NotAnswering:
                return tr("not seen since %1").arg(timeText(mark->lastAnswered));
            case Kind::Answering:
                return mark->changes ? tr("Changed") : QString();
        }
    }
    if (answering(device.mac)) return {};
    const std::optional<BookEntryView> entry =
        book ? book->find(device.mac) : std::optional<BookEntryView>();
    // The book is asked afresh and may have been replaced since rows() ran, so the entry can be
    // missing.
    if (!entry || entry->lastSeen == 0) return tr("not answering");
    const QDateTime seen = QDateTime::fromSecsSinceEpoch(entry->lastSeen);
    return tr("last seen %1").arg(seen.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString LiveViewMarks::toolTip(const DeviceRecord& device) const {
    const DeviceBook* book = this->book();
    QStringList lines;
    if (const Mark* mark = markOf(device.mac)) {
        if (mark->kind == Kind::New) lines << tr("New since the search before.");
        if (mark->kind == Kind::NotAnswering)
            lines << tr("Did not answer the last search; last answered at %1.")
                         .arg(timeText(mark->lastAnswered));
        if (mark->changes && mark->before) lines << wasText(*mark->before, mark->changes);
    }
    // A greyed device already has its line from the mark, so this one is for rows known from the
    // book alone.
    if (lines.isEmpty() && !answering(device.mac))
        lines << tr("Remembered from an earlier search; did not answer this one.");
    if (book) {
        const std::string_view note = book->noteOf(device.mac);
        if (!note.empty())
            lines << tr("Note: %1")
                         .arg(QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size())));
    }
    return lines.join(QLatin1Char('\n'));
}

// Fields not set here stay zero.
DeviceRecord rowOfBookEntry(const BookEntryView& entry) {
    DeviceRecord record{};
    record.magic = kMagic;
    record.messageType = 2;
    record.mac = entry.mac;
    record.modelCode = static_cast<std::uint8_t>(entry.modelCode);
    record.ip = entry.ip;
    record.mask = entry.mask;
    record.gateway = entry.gateway;
    // One byte is kept back, so a longer name is cut and the zeroed record still ends it with a
    // zero.
    const std::size_t length = std::min(entry.name.size(), sizeof record.name - 1);
    std::memcpy(record.name, entry.name.data(), length);
    return record;
}

}  // namespace zelk
