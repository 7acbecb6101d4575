// The window's device book: the copy the rows show, and the file behind it (book/
// book_file.h) read and written on a thread of its own, so that a large book or a slow disk
// never holds up the window.
//
// A change (a label, a note) is made at once to book() and queued for the file, where it is
// made again to the file's own content under its lock (zelkctl may have changed the file
// meanwhile). The devices of a search go to the writer thread alone: recording tens of
// thousands of them never holds up the window's rows. When the queue has run dry, book()
// becomes what the file now holds, and changed() is emitted.
//
// The writer keeps the book it last wrote and reads the file again only when another
// program has replaced it since. That book and book() are one copy, shared.
//
// Threads: every member on the UI thread. The writer thread reaches this object only by a
// queued call by name (takeResults); what it hands over is behind m_lock.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "book/book_file.h"
#include "book/device_book.h"

namespace zelk {

class DeviceBookKeeper : public QObject {
    Q_OBJECT

  public:
    using Change = std::function<void(DeviceBook&)>;

    // Starts reading the book at path; an empty path keeps the book in memory only.
    explicit DeviceBookKeeper(const std::string& path, QObject* parent = nullptr);
    ~DeviceBookKeeper() override;

    const DeviceBook& book() const { return *m_book; }
    void change(Change change);
    // These devices answered a search at this time (seconds since the epoch), through this
    // adapter (empty: routing).
    void recordSearch(std::shared_ptr<const std::vector<DeviceRecord>> devices, std::int64_t when,
                      std::string adapter);
    // Searches recorded from now on wait, in their order, until releaseSearches (or
    // waitUntilWritten, or the end): the window holds a search back until its rows are
    // painted, so that recording tens of thousands of devices never competes with them.
    void holdSearches() { m_holdingSearches = true; }
    void releaseSearches();
    // Waits until every change so far is in the file (or failed) and takes the results;
    // false when the time ran out first. For the close and for tests.
    bool waitUntilWritten(std::chrono::milliseconds timeout);

    Q_INVOKABLE void takeResults();

  signals:
    void changed();
    // The file was damaged and kept aside, or a change could not be written. Each problem
    // is told once, not at every search.
    void problem(const QString& text);

  private:
    using Book = std::shared_ptr<const DeviceBook>;
    struct Job {
        Change change;            // none: read only
        bool onlyInFile = false;  // not made to book() yet
    };
    struct Result {
        Book book;
        BookUpdate update;
        bool readOnly = false;
        std::size_t jobs = 0;  // the jobs it stands for
        std::vector<Change> onlyInFile;
    };
    void run();
    void queueSearch(Change record);
    void runJobs(std::deque<Job>& jobs, Result& result);
    void report(const Result& result);
    static bool adoptable(const Result& result);

    Book m_book;
    bool m_holdingSearches = false;
    std::vector<Change> m_heldSearches;
    // The writer thread's: the book it last read or wrote, and the file's stamp then.
    Book m_written;
    BookStamp m_writtenStamp;
    std::optional<BookFile> m_file;
    QString m_lastProblem;

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;        // behind m_lock
    std::deque<Result> m_results;  // behind m_lock
    std::size_t m_unfinished = 0;  // jobs queued and not yet taken back; behind m_lock
    bool m_stop = false;           // behind m_lock
    std::thread m_writer;
};

}  // namespace zelk
