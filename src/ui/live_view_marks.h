// What the main window's rows tell beyond a device's own fields: which devices are new
// since the search before, which stopped answering (listed greyed, "not seen since
// HH:MM:SS"), what a changed device was, and the devices the book remembers that did not
// answer ("Show remembered devices").
//
// Each search is compared with the one before (compareSearches). The marks of searches that
// ran by themselves (auto refresh, after an address change) add up; a Refresh that the user
// starts begins afresh, so that only what changed in its own search is marked.
//
// Threads: UI thread only.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "book/device_book.h"
#include "protocol/device_record.h"
#include "registry/search_comparison.h"
#include "ui/device_table_model.h"

namespace zelk {

enum class SearchStart { ByUser, ByItself };

class LiveViewMarks : public RowAnnotations {
  public:
    using Rows = std::shared_ptr<const std::vector<DeviceRecord>>;

    enum class Kind { Answering, New, NotAnswering };
    struct Mark {
        Kind kind = Kind::Answering;
        unsigned changes = 0;  // DeviceChange bits: what changed since the marks began
        // What the device was then, once it changed: most marks (new, gone) never need it,
        // and a whole record in each of tens of thousands of them was most of their memory.
        std::unique_ptr<const DeviceRecord> before;
        QDateTime lastAnswered;  // NotAnswering: the end of the last search it answered
    };

    // A search ended at this time with these devices; the first one marks nothing.
    void takeSearch(DeviceSnapshot devices, const QDateTime& ended, SearchStart start);
    // The book the labels, notes and remembered devices come from, as it is at each call
    // (the window's book is replaced whole when the file changes).
    void setBook(std::function<const DeviceBook*()> book) { m_book = std::move(book); }
    // The rows to list: the search's devices, those that stopped answering, and with
    // remembered the book's other devices.
    Rows rows(bool remembered) const;

    // Null for a device that answered and is neither new nor changed.
    const Mark* markOf(const MacAddress& mac) const;
    // Whether the device answered the last search (as far as the rows last listed tell).
    bool answering(const MacAddress& mac) const;
    int newCount() const { return m_newCount; }
    int notAnsweringCount() const { return static_cast<int>(m_gone.size()); }
    // Whether a search has been compared with one before it.
    bool compared() const { return m_searches > 1; }
    // The last search's devices: rows() begins with a copy of them.
    const DeviceSnapshot& current() const { return m_current; }

    // RowAnnotations: the book's label, the "Seen" column ("New", "not seen since
    // HH:MM:SS", a remembered device's "last seen ..."), and the tooltip with what a
    // changed device was and the note.
    QString label(const DeviceRecord& device) const override;
    std::string_view labelText(const DeviceRecord& device) const override;
    QString seen(const DeviceRecord& device) const override;
    QString toolTip(const DeviceRecord& device) const override;
    bool answering(const DeviceRecord& device) const override { return answering(device.mac); }
    bool marked(const DeviceRecord& device) const override;

  private:
    struct MacHash {
        std::size_t operator()(const MacAddress& mac) const;
    };
    DeviceSnapshot m_current;  // the last search's devices, shared with the pass's result
    // The rows last listed from the book alone: they did not answer.
    mutable std::unordered_set<MacAddress, MacHash> m_remembered;
    QDateTime m_lastEnded;
    std::vector<DeviceRecord> m_gone;  // listed, greyed, until the user's next Refresh
    // m_current and then m_gone in one array, made once while rows are greyed: it is the
    // rows listed and the next search's "before", each 27 MB at 50,000 devices.
    mutable Rows m_joined;
    Rows joined() const;
    std::unordered_map<MacAddress, Mark, MacHash> m_marks;
    std::function<const DeviceBook*()> m_book;
    const DeviceBook* book() const { return m_book ? m_book() : nullptr; }
    void markNewAndChanged(std::span<const DeviceRecord> before,
                           std::span<const DeviceRecord> after, const SearchComparison& comparison);
    // Before m_gone is replaced by the search's gone devices.
    void markGone(std::span<const DeviceRecord> before, std::span<const std::size_t> gone,
                  const QDateTime& ended);
    // Drops the marks that say nothing and counts the new devices.
    void dropPlainMarks();
    int m_newCount = 0;
    long m_searches = 0;
};

// A book entry as a row (for a remembered device).
DeviceRecord rowOfBookEntry(const BookEntryView& entry);

}  // namespace zelk
