#include "ui/device_book_keeper.h"

#include <QCoreApplication>
#include <utility>

#include "ui/background_release.h"

namespace zelk {

DeviceBookKeeper::DeviceBookKeeper(const std::string& path, QObject* parent)
    : QObject(parent), m_book(std::make_shared<DeviceBook>()) {
    if (path.empty()) return;
    m_file.emplace(path);
    m_jobs.push_back(Job{});
    m_unfinished = 1;
    m_writer = std::thread([this] { run(); });
}

DeviceBookKeeper::~DeviceBookKeeper() {
    if (!m_writer.joinable()) return;  // a book in memory only goes with this object
    releaseSearches();
    {
        // What is queued is still written: a label typed just before the window closed.
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_writer.join();
}

void DeviceBookKeeper::change(Change change) {
    // The writer may hold the same book: it is then changed in a copy.
    auto next = m_book.use_count() == 1 ? std::const_pointer_cast<DeviceBook>(m_book)
                                        : std::make_shared<DeviceBook>(*m_book);
    change(*next);
    m_book = std::move(next);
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

void DeviceBookKeeper::recordSearch(std::shared_ptr<const std::vector<DeviceRecord>> devices,
                                    std::int64_t when, std::string adapter) {
    Change record = [devices = std::move(devices), when, adapter = std::move(adapter)](
                        DeviceBook& book) { book.recordSearch(*devices, when, adapter); };
    if (m_holdingSearches) {
        m_heldSearches.push_back(std::move(record));
        return;
    }
    queueSearch(std::move(record));
}

void DeviceBookKeeper::releaseSearches() {
    m_holdingSearches = false;
    std::vector<Change> held;
    held.swap(m_heldSearches);
    for (Change& record : held) queueSearch(std::move(record));
}

void DeviceBookKeeper::queueSearch(Change record) {
    if (!m_file) {
        change(std::move(record));
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_jobs.push_back(Job{std::move(record), true});
        ++m_unfinished;
    }
    m_wake.notify_all();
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
        runJobs(jobs, result);
        {
            std::lock_guard lock(m_lock);
            m_results.push_back(std::move(result));
        }
        m_wake.notify_all();
        QMetaObject::invokeMethod(this, "takeResults", Qt::QueuedConnection);
    }
}

void DeviceBookKeeper::runJobs(std::deque<Job>& jobs, Result& result) {
    result.jobs = jobs.size();
    if (!jobs.front().change) {
        result.readOnly = true;
        auto read = std::make_shared<DeviceBook>();
        const BookStamp stamp = m_file->stamp();
        result.update.read = m_file->read(*read);
        if (result.update.read.result == BookRead::Result::Ok) {
            m_written = read;
            m_writtenStamp = stamp;
        }
        result.book = std::move(read);
        jobs.pop_front();
    }
    if (jobs.empty()) return;
    for (const Job& job : jobs)
        if (job.onlyInFile) result.onlyInFile.push_back(job.change);
    auto book = std::make_shared<DeviceBook>();
    const BookUpdate update = m_file->update(
        [&jobs](DeviceBook& b) {
            for (const Job& job : jobs) job.change(b);
        },
        *book, m_written.get(), m_writtenStamp);
    // A damaged file is told by the read that found it.
    const BookRead first = result.update.read;
    result.update = update;
    if (result.readOnly && first.result != BookRead::Result::Ok) result.update.read = first;
    result.readOnly = false;
    if (update.written) {
        m_written = book;
        m_writtenStamp = update.stamp;
    } else {
        m_written.reset();
    }
    result.book = std::move(book);
}

bool DeviceBookKeeper::adoptable(const Result& result) {
    // A file that could not be read leaves the book in memory as the window made it.
    return result.readOnly || result.update.written ||
           result.update.read.result != BookRead::Result::Failed;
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
    bool madeHere = false;
    for (Result& result : results) {
        report(result);
        if (adoptable(result) || result.onlyInFile.empty()) continue;
        // What went to the file alone is made here, as the file was not read.
        auto book = std::make_shared<DeviceBook>(*m_book);
        for (const Change& change : result.onlyInFile) change(*book);
        m_book = std::move(book);
        madeHere = true;
    }
    // Changes still queued were made to m_book but not yet to the file's copy.
    if (!settled) {
        if (madeHere) emit changed();
        return;
    }
    Result& last = results.back();
    // The book before may be the last copy of tens of thousands of entries: freed away from
    // the window's rows.
    if (adoptable(last)) releaseInBackground(std::exchange(m_book, std::move(last.book)));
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
    releaseSearches();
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
