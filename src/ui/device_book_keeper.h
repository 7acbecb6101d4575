// The window's device book: the copy the rows show, and the file behind it (book/
// book_file.h) read and written on a thread of its own, so that a large book or a slow disk
// never holds up the window.
//
// A change (a label, a note, the devices of a search) is made at once to book() and queued
// for the file, where it is made again to the file's own content under its lock (zelkctl
// may have changed the file meanwhile). When the queue has run dry, book() becomes what the
// file now holds, and changed() is emitted.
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
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

    const DeviceBook& book() const { return m_book; }
    void change(Change change);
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
    struct Job {
        Change change;  // none: read only
    };
    struct Result {
        DeviceBook book;
        BookUpdate update;
        bool readOnly = false;
        std::size_t jobs = 0;  // the jobs it stands for
    };
    void run();
    void report(const Result& result);

    DeviceBook m_book;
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
