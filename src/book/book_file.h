// The device book on disk: $XDG_DATA_HOME/zelk-node-setup/devices.json (by default
// ~/.local/share/zelk-node-setup/devices.json), JSON, one device per line, readable
// and writable by the user alone (file 0600, folder 0700).
//
// Nothing written is ever lost to a failure: the book is written to a temporary file in the
// same folder, every write checked, synced and renamed over the old file, so a full disk or
// a file size limit leaves the old book as it was. A file that cannot be read as a book is
// damaged: it is renamed aside (devices.json.damaged-TIMESTAMP) and reported, and the
// programs go on with an empty book, so it is never silently emptied. A file that exists
// but cannot be read at all (no permission, an I/O error, a newer format) is left alone,
// and nothing is written over it.
//
// Two programs may use the book at once (the window and zelkctl): every change reads the
// file afresh, changes it and writes it under an exclusive lock of the folder.
//
// Threads: any; one BookFile per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "book/device_book.h"

namespace zelk {

// The book's path by the XDG rules; empty when neither XDG_DATA_HOME nor a home folder is
// known.
std::string defaultBookPath();

struct BookRead {
    enum class Result { Ok, Damaged, Failed };
    Result result = Result::Ok;
    // Damaged: what is wrong with the file; Failed: why it could not be read.
    std::string problem;
    // Damaged: where the damaged file now is (empty when even the renaming failed; the file
    // is then left where it was and nothing is written over it).
    std::string keptAside;

    // Whether a book may be written over the path.
    bool writable() const {
        return result == Result::Ok || (result == Result::Damaged && !keptAside.empty());
    }
};

// What tells one content of the file from another: every writer replaces the file by a
// rename, so a new content is a new file.
struct BookStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1;                  // -1: there is no file
    std::int64_t modified = 0, changed = 0;  // nanoseconds

    bool operator==(const BookStamp&) const = default;
};

struct BookUpdate {
    BookRead read;
    std::string writeFailure;  // empty when the book was written (or had nothing to write)
    bool written = false;
    BookStamp stamp;  // the file's, as written or read; size -1 when unknown
};

class BookFile {
  public:
    explicit BookFile(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }

    // A missing file is an empty book.
    BookRead read(DeviceBook& book) const;
    // The same without the folder's lock, for a look before a change: a damaged file is
    // reported but left where it is (the change, under the lock, puts it aside), and stamp
    // is that of the content read (size -1 when there is none).
    BookRead peek(DeviceBook& book, BookStamp& stamp) const;
    // Whole or not at all; the system's reason when not.
    std::string write(const DeviceBook& book) const;
    // The same, giving the new file's stamp.
    std::string write(const DeviceBook& book, BookStamp& stamp) const;
    // Reads the file, applies change and writes the result, all under the folder's lock;
    // book is what the file now holds (or, when it could not be written, what it would).
    // With known: the book the file held at that stamp, taken for the file's content while
    // the stamp holds, so that an unchanged book is not read again (known may be book
    // itself: nothing is copied then). With Unwritable::LeaveBook a book that cannot be
    // written is not changed in memory either, for a caller that only wants the file
    // changed.
    enum class Unwritable { ChangeBook, LeaveBook };
    BookUpdate update(const std::function<void(DeviceBook&)>& change, DeviceBook& book,
                      const DeviceBook* known = nullptr, const BookStamp& knownStamp = {},
                      Unwritable unwritable = Unwritable::ChangeBook) const;
    // The file's stamp now.
    BookStamp stamp() const;

  private:
    std::string m_path;
};

// The file's bytes for a book, and the book of such bytes (problem says what is wrong).
std::string bookAsJson(const DeviceBook& book);
bool bookFromJson(std::string_view text, DeviceBook& book, std::string& problem);

// "2026-12-25T06:47:57Z" for seconds since the epoch; empty for 0.
std::string bookTimeText(std::int64_t seconds);

}  // namespace zelk
