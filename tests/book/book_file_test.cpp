/*
 * Checks how the device book is kept on disk: that it comes back unchanged, who may read it, and
 * what happens to it when it is missing, damaged, of another format, too large to write or changed
 * by a second program. The tests write a book or raw bytes, go through read, peek or update, and
 * then look at both the returned outcome and the folder itself. Two BookFile objects on one path
 * play two programs.
 */
#include "book/book_file.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zelk {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that byte-for-byte comparisons hold; a file that cannot be opened gives an
// empty string.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// last ends the MAC address, so entries with different values are different devices. The note's
// line feed, quotes, tab and escape character must be escaped in JSON; a raw line feed would also
// break the layout of one entry per line.
BookEntry entry(std::uint8_t last, std::string label) {
    BookEntry e;
    e.mac = {0x02, 0x5A, 0, 0, 0, last};
    e.label = std::move(label);
    e.note = "line one\nline \"two\"\t\x1B[31m";
    e.firstSeen = 1798180000;
    e.lastSeen = 1798185000;
    e.ip = inet_addr("127.1.0.1");
    e.mask = inet_addr("255.0.0.0");
    e.gateway = inet_addr("127.0.0.1");
    e.name = "Hall \xC3\xA4";
    e.product = "Kestrel 8";
    e.modelCode = 1;
    e.adapter = "10.200.1.1";
    return e;
}

// Gives each test its own folder under /tmp and a book path whose two parent folders do not exist
// yet, so a test that puts raw bytes there has to create them first.
class BookFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into its argument, hence an array and not a string
        // literal.
        char pattern[] = "/tmp/zelk-book-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_path = m_root / "data" / "zelk-node-setup" / "devices.json";
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Sorted, since directory iteration has no set order. Throws when the folder is missing.
    std::vector<std::string> folderListing() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(m_path.parent_path()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_root, m_path;
};

TEST_F(BookFileTest, SurvivesARestartWithEveryFieldAndOnlyTheUserMayReadIt) {
    DeviceBook book;
    book.append(entry(1, "Rack \xE2\x80\xA8 3"));
    // An entry with no label, no address and times of 0, to check that empty values come back too;
    // a last-seen time of 0 is stored as null.
    BookEntry never = entry(7, "");
    never.firstSeen = never.lastSeen = 0;
    never.ip = 0;
    book.append(never);
    ASSERT_EQ(BookFile(m_path).write(book), "");

    DeviceBook again;  // as a program started afresh reads it
    const BookRead read = BookFile(m_path).read(again);
    EXPECT_EQ(read.result, BookRead::Result::Ok) << read.problem;
    EXPECT_EQ(again, book);
    struct stat info;
    ASSERT_EQ(stat(m_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(m_path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(folderListing(), std::vector<std::string>{"devices.json"});

    // Another reader sees ordinary JSON with readable times.
    const auto json = nlohmann::json::parse(contentOf(m_path));
    EXPECT_EQ(json["format"], 1);
    EXPECT_EQ(json["devices"][0]["mac"], "02:5A:00:00:00:01");
    // 1798180000 lies 23200 seconds past a UTC midnight: 6 hours, 26 minutes and 40 seconds.
    EXPECT_EQ(json["devices"][0]["first_seen"], "2026-12-25T06:26:40Z");
    EXPECT_TRUE(json["devices"][1]["last_seen"].is_null());
}

// The file is read a line at a time where it has the writer's layout, whole otherwise: both
// must give the same verdict and the same book for any text.
TEST_F(BookFileTest, AFileReadALineAtATimeGivesWhatItsWholeTextGives) {
    DeviceBook book;
    for (std::uint8_t last : {1, 2, 3}) book.append(entry(last, "Rack " + std::to_string(last)));
    const std::string written = bookAsJson(book);
    // Returns a changed copy of the written text. The search goes on behind what was put in: a
    // line feed at 10 that becomes two characters at 10 and 11 is followed by a search from 12, so
    // it is not found again.
    const auto replaced = [&](std::string_view from, std::string_view to, bool all = true) {
        std::string text = written;
        for (auto at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
            if (!all) break;
        }
        return text;
    };
    // No verdict is listed here: bookFromJson on the whole text decides what is expected of each.
    // The cases alter line ends, commas and entry boundaries, or cut the text, where reading by
    // lines could judge differently.
    const std::string cases[] = {
        written,
        replaced("\n", "\r\n"),
        replaced("},\n  {", "}, {", false),    // two entries on one line
        replaced("}\n]}", "},\n]}"),           // a comma before the end
        replaced("},\n  {", "}\n  {", false),  // no comma between two
        written + "x",
        written.substr(0, written.size() - 1),  // no newline at the end
        written.substr(0, written.size() - 4),  // cut before its end
        replaced("\"format\": 1", "\"format\": 2"),
        "{\"format\": 1, \"devices\": [\n]}\n",
        "{\"format\": 1, \"devices\": [\n  7\n]}\n",
    };
    // Checks the yardstick first: if bookFromJson refused or changed good text, agreement below
    // would prove little.
    DeviceBook again;
    std::string problem;
    ASSERT_TRUE(bookFromJson(written, again, problem)) << problem;
    EXPECT_EQ(again, book);
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        DeviceBook whole;
        std::string problem;
        const bool valid = bookFromJson(text, whole, problem);
        fs::remove_all(m_path.parent_path());
        fs::create_directories(m_path.parent_path());
        std::ofstream(m_path, std::ios::binary) << text;
        DeviceBook read;
        BookStamp stamp;
        const BookRead outcome = BookFile(m_path).peek(read, stamp);
        EXPECT_EQ(outcome.result == BookRead::Result::Ok, valid) << outcome.problem;
        if (valid) {
            EXPECT_EQ(read, whole);
        }
    }
}

TEST_F(BookFileTest, AMissingFileIsAnEmptyBookAndReadingMakesNoFolder) {
    // Starts with an entry, so that an empty book afterwards shows that read cleared it.
    DeviceBook book;
    book.append(entry(1, "x"));
    const BookRead read = BookFile(m_path).read(book);
    EXPECT_EQ(read.result, BookRead::Result::Ok);
    EXPECT_TRUE(book.empty());
    EXPECT_FALSE(fs::exists(m_path.parent_path()));
}

// Each is kept aside, byte for byte, and the next change starts a new book beside it.
TEST_F(BookFileTest, ADamagedFileIsKeptAsideAndReported) {
    // Text that is no JSON, a root of the wrong type, and entries whose mac is missing, null or
    // malformed or whose other fields have a wrong type or value. One bad field is enough for
    // Damaged.
    const char* const damaged[] = {
        "",
        "{\"format\": 1, \"devices\": [\n  {\"mac\": \"02:5A:00:00:00:01\", \"lab",
        "[1, 2]",
        "{\"format\": 1, \"devices\": [{\"mac\": \"not a mac\"}]}",
        "{\"format\": 1, \"devices\": [{\"label\": \"no mac\"}]}",
        "{\"format\": 1, \"devices\": [{\"mac\": null, \"label\": \"x\"}]}",
        "{\"format\": 1, \"devices\": [{\"mac\": \"02:5A:00:00:00:01\", \"label\": 7}]}",
        "{\"format\": 1, \"devices\": [{\"mac\": \"02:5A:00:00:00:01\", \"ip\": \"1.2.3\"}]}",
        "{\"format\": 1, \"devices\": [{\"mac\": \"02:5A:00:00:00:01\", \"last_seen\": "
        "\"yesterday\"}]}",
        "\x01\x02garbage",
        "{\"format\": 1, \"devices\": [{\"mac\": \"02:5A:00:00:00:01\", \"model_code\": -1}]}",
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        fs::remove_all(m_path.parent_path());
        fs::create_directories(m_path.parent_path());
        std::ofstream(m_path, std::ios::binary) << bytes;

        // A look without the lock reports the damage but leaves the file to the update.
        DeviceBook peeked;
        BookStamp stamp;
        EXPECT_EQ(BookFile(m_path).peek(peeked, stamp).result, BookRead::Result::Damaged);
        EXPECT_EQ(folderListing(), std::vector<std::string>{"devices.json"});

        DeviceBook book;
        const BookUpdate update = BookFile(m_path).update(
            [](DeviceBook& b) {
                b.setLabel({0x02, 0x5A, 0, 0, 0, 9}, "new");
            },
            book);
        EXPECT_EQ(update.read.result, BookRead::Result::Damaged);
        EXPECT_NE(update.read.problem.find("is damaged"), std::string::npos) << update.read.problem;
        ASSERT_FALSE(update.read.keptAside.empty());
        EXPECT_EQ(contentOf(update.read.keptAside), bytes);
        EXPECT_TRUE(update.written) << update.writeFailure;
        // Only the new label's entry: nothing is salvaged from the damaged text, even where it
        // held a readable MAC address.
        EXPECT_EQ(book.size(), 1u);
        const auto names = folderListing();
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "devices.json");
        EXPECT_TRUE(names[1].starts_with("devices.json.damaged-")) << names[1];
    }
}

TEST_F(BookFileTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    fs::create_directories(m_path.parent_path());
    // Well-formed, so not Damaged: a format of 2 must give Failed, which leaves the file in place
    // instead of moving it aside.
    const std::string newer = "{\"format\": 2, \"devices\": []}";
    std::ofstream(m_path) << newer;
    DeviceBook book;
    BookUpdate update = BookFile(m_path).update([](DeviceBook&) {}, book);
    EXPECT_EQ(update.read.result, BookRead::Result::Failed);
    EXPECT_NE(update.read.problem.find("newer version"), std::string::npos);
    EXPECT_FALSE(update.written);
    EXPECT_EQ(contentOf(m_path), newer);

    fs::remove(m_path);
    fs::create_directory(m_path);  // not a file at all
    update = BookFile(m_path).update([](DeviceBook&) {}, book);
    EXPECT_EQ(update.read.result, BookRead::Result::Failed);
    EXPECT_FALSE(update.written);
    EXPECT_TRUE(fs::is_directory(m_path));
}

// A full disk and the file size limit fail the same way: a write cut short with EFBIG
// or ENOSPC. The old book must stay whole and no temporary file may be left.
TEST_F(BookFileTest, AFileSizeLimitLeavesTheOldBook) {
    DeviceBook small;
    small.append(entry(1, "old"));
    ASSERT_EQ(BookFile(m_path).write(small), "");
    const std::string before = contentOf(m_path);

    DeviceBook large;
    // 200 different MAC addresses, ending in 0 to 199. Number 1 is the old book's device, so put
    // must replace it for the result to hold 200.
    for (int i = 0; i < 200; ++i) large.append(entry(static_cast<std::uint8_t>(i), "new"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Room for the old book and 100 bytes more, so writing can begin and then fails partway. Only
    // the soft limit is lowered, so it can be raised again without privileges.
    limit.rlim_cur = before.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    DeviceBook result;
    const BookUpdate update = BookFile(m_path).update(
        [&](DeviceBook& b) {
            for (const BookEntryView e : large.entries()) b.put(e.value());
        },
        result);
    // Both go back before the checks, whose output may itself go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_FALSE(update.written);
    EXPECT_NE(update.writeFailure.find("File too large"), std::string::npos) << update.writeFailure;
    EXPECT_EQ(result.size(), 200u);  // the program keeps what it meant to write
    EXPECT_EQ(contentOf(m_path), before);
    EXPECT_EQ(folderListing(), std::vector<std::string>{"devices.json"});
}

TEST_F(BookFileTest, AnUpdateKeepsWhatAnotherProgramWroteMeanwhile) {
    const BookFile window(m_path), zelkctl(m_path);
    DeviceBook seen;
    window.update(
        [](DeviceBook& b) {
            b.setLabel({0x02, 0x5A, 0, 0, 0, 1}, "from the window");
        },
        seen);
    DeviceBook other;
    zelkctl.update(
        [](DeviceBook& b) {
            b.setNote({0x02, 0x5A, 0, 0, 0, 2}, "from zelkctl");
        },
        other);
    // seen does not hold zelkctl's note yet; it must come in from the file, which update reads
    // again before applying the change.
    window.update([](DeviceBook& b) { b.setNote({0x02, 0x5A, 0, 0, 0, 1}, "note"); }, seen);
    EXPECT_EQ(seen.labelOf({0x02, 0x5A, 0, 0, 0, 1}), "from the window");
    EXPECT_EQ(seen.noteOf({0x02, 0x5A, 0, 0, 0, 2}), "from zelkctl");

    // A book looked at before another program's change is not taken for the file after it.
    DeviceBook early;
    BookStamp stamp;
    ASSERT_EQ(zelkctl.peek(early, stamp).result, BookRead::Result::Ok);
    EXPECT_EQ(stamp, zelkctl.stamp());
    // Makes early and its stamp out of date.
    window.update([](DeviceBook& b) { b.setLabel({0x02, 0x5A, 0, 0, 0, 3}, "later"); }, seen);
    // early is offered as the known content along with its stamp. The stamp no longer matches the
    // file, so update has to read again; starting from early would drop the label of device 3.
    const BookUpdate update = zelkctl.update(
        [](DeviceBook& b) {
            b.setNote({0x02, 0x5A, 0, 0, 0, 4}, "mine");
        },
        early, &early, stamp, BookFile::Unwritable::LeaveBook);
    EXPECT_TRUE(update.written) << update.writeFailure;
    DeviceBook now;
    ASSERT_EQ(zelkctl.read(now).result, BookRead::Result::Ok);
    EXPECT_EQ(now.labelOf({0x02, 0x5A, 0, 0, 0, 3}), "later");
    EXPECT_EQ(now.noteOf({0x02, 0x5A, 0, 0, 0, 4}), "mine");
    EXPECT_EQ(now.labelOf({0x02, 0x5A, 0, 0, 0, 1}), "from the window");
}

TEST(BookPath, FollowsTheXdgRules) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    // Copied, since setenv may invalidate the pointer getenv returned.
    const std::string keptData = savedData ? savedData : "";
    const char* savedHome = std::getenv("HOME");
    const std::string keptHome = savedHome ? savedHome : "";
    setenv("HOME", "/home/ada", 1);
    setenv("XDG_DATA_HOME", "/data/ada", 1);
    EXPECT_EQ(defaultBookPath(), "/data/ada/zelk-node-setup/devices.json");
    // The XDG rules accept only absolute paths, so the default under HOME applies.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(defaultBookPath(), "/home/ada/.local/share/zelk-node-setup/devices.json");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultBookPath(), "/home/ada/.local/share/zelk-node-setup/devices.json");
    if (savedData) setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    if (savedHome) setenv("HOME", keptHome.c_str(), 1);
}

}  // namespace
}  // namespace zelk
