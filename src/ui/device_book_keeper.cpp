#include "ui/device_book_keeper.h"

#include <QCoreApplication>

namespace zelk {

DeviceBookKeeper::DeviceBookKeeper(const std::string& path, QObject* parent) : QObject(parent) {
    if (path.empty()) return;
    m_file.emplace(path);
    m_jobs.push_back(Job{});
    m_unfinished = 1;
    m_writer = std::thread([this] { run(); });
}

DeviceBookKeeper::~DeviceBookKeeper() {
    if (!m_writer.joinable()) return;
    {
        // What is queued is still written: a label typed just before the window closed.
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_writer.join();
}

void DeviceBookKeeper::change(Change change) {
    change(m_book);
    if (!m_file) {
        emit changed();
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_jobs.push_back(Job{std::move(change)});
        ++m_unfinished;
    }
    m_wake.notify_all();
    emit changed();
}

void DeviceBookKeeper::run() {
    for (;;) {
        std::deque<Job> jobs;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            jobs.swap(m_jobs);
        }
        // Every change waiting goes into one write: searches every few seconds of a large
        // book never queue up behind a slow disk.
        Result result;
        result.jobs = jobs.size();
        if (!jobs.front().change) {
            result.readOnly = true;
            result.update.read = m_file->read(result.book);
            jobs.pop_front();
        }
        if (!jobs.empty()) {
            const BookUpdate update = m_file->update(
                [&jobs](DeviceBook& book) {
                    for (const Job& job : jobs) job.change(book);
                },
                result.book);
            // A damaged file is told by the read that found it.
            const BookRead first = result.update.read;
            result.update = update;
            if (result.readOnly && first.result != BookRead::Result::Ok) result.update.read = first;
            result.readOnly = false;
        }
        {
            std::lock_guard lock(m_lock);
            m_results.push_back(std::move(result));
        }
        m_wake.notify_all();
        QMetaObject::invokeMethod(this, "takeResults", Qt::QueuedConnection);
    }
}

void DeviceBookKeeper::takeResults() {
    std::deque<Result> results;
    bool settled = false;
    {
        std::lock_guard lock(m_lock);
        results.swap(m_results);
        for (const Result& result : results) m_unfinished -= result.jobs;
        settled = m_unfinished == 0;
    }
    if (results.empty()) return;
    for (const Result& result : results) report(result);
    // Changes still queued were made to m_book but not yet to the file's copy.
    if (!settled) return;
    Result& last = results.back();
    // A file that could not be read leaves the book in memory as the window made it.
    if (last.readOnly || last.update.written || last.update.read.result != BookRead::Result::Failed)
        m_book = std::move(last.book);
    emit changed();
}

void DeviceBookKeeper::report(const Result& result) {
    QString text;
    const BookRead& read = result.update.read;
    if (read.result == BookRead::Result::Damaged) {
        text = read.keptAside.empty()
                   ? tr("The device book %1 is damaged and could not be kept aside:\n%2\n\nIt "
                        "is not written until it is moved away.")
                         .arg(QString::fromStdString(m_file->path()),
                              QString::fromStdString(read.problem))
                   : tr("The device book was damaged and has been kept as %1:\n%2\n\nA new "
                        "book was started; labels and notes from the old one are in that file.")
                         .arg(QString::fromStdString(read.keptAside),
                              QString::fromStdString(read.problem));
    } else if (read.result == BookRead::Result::Failed) {
        text = tr("The device book could not be read:\n%1\n\nLabels and notes are kept only "
                  "until the program ends.")
                   .arg(QString::fromStdString(read.problem));
    } else if (!result.readOnly && !result.update.written) {
        text = tr("The device book could not be saved:\n%1\n\nThe file was left as it was.")
                   .arg(QString::fromStdString(result.update.writeFailure));
    }
    if (text.isEmpty() || text == m_lastProblem) return;
    m_lastProblem = text;
    emit problem(text);
}

bool DeviceBookKeeper::waitUntilWritten(std::chrono::milliseconds timeout) {
    if (!m_file) return true;
    bool done = false;
    {
        std::unique_lock lock(m_lock);
        // A result may hold several changes: the writer takes all that wait into one write.
        done = m_wake.wait_for(lock, timeout, [this] {
            std::size_t written = 0;
            for (const Result& result : m_results) written += result.jobs;
            return written == m_unfinished;
        });
    }
    takeResults();
    return done;
}

}  // namespace zelk
