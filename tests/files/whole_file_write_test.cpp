/*
 * Checks that a file is replaced as a whole or left as it was, and which permissions new files and
 * folders get. Each test has a folder of its own, made and removed by the fixture, so counting its
 * entries reveals a temporary file left behind.
 */
#include "files/whole_file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

class WholeFileWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs apart; clearing the folder first
        // removes what an aborted run with the same id may have left.
        m_dir = fs::temp_directory_path() /
                ("zelk-files-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string contentOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static unsigned modeOf(const fs::path& file) {
        struct stat info {};
        // A file that cannot be examined gives 0, which matches none of the modes expected below.
        return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {}));
    }

    fs::path m_dir;
};

TEST_F(WholeFileWrite, APieceThatFailsLeavesTheOldFileAndNoTemporaryOne) {
    const fs::path file = m_dir / "book.json";
    std::ofstream(file) << "old";
    std::string error;
    // The writer hands over one piece before it returns false, so the failure comes when new data
    // has already been passed on.
    const bool written = replaceFileWhole(
        file, [](const auto& put) { return put("first piece, ") && false; },  // gives up, no errno
        {}, error);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(contentOf(file), "old");
    EXPECT_EQ(entries(), 1u);

    ASSERT_TRUE(replaceFileWhole(
        file, [](const auto& put) { return put("new ") && put("pieces"); }, {}, error))
        << error;
    EXPECT_EQ(contentOf(file), "new pieces");
}

// A file the user names gets what open(2) would give it; the programs' own files are the
// user's alone; an existing file keeps its mode either way.
TEST_F(WholeFileWrite, ModesAndFoldersFollowWhoseFileItIs) {
    // The umask belongs to the whole process, so the checks up to its restoration are EXPECTs: an
    // ASSERT would return early and leave it changed for later tests. With 027, a plain 0666
    // becomes 0640.
    const mode_t saved = ::umask(027);
    std::string error;
    EXPECT_TRUE(replaceUserFile(m_dir / "list.csv", "a,b\n", error)) << error;
    EXPECT_TRUE(replaceFileWhole(m_dir / "own" / "state.json", "{}", 0600, error)) << error;
    EXPECT_FALSE(replaceUserFile(m_dir / "gone" / "list.csv", "a,b\n", error));
    ::umask(saved);
    EXPECT_EQ(modeOf(m_dir / "list.csv"), 0640u);
    // The umask alone would have left 0750 of a plain 0777, so the folder's mode is narrower by
    // choice.
    EXPECT_EQ(modeOf(m_dir / "own"), 0700u);
    EXPECT_EQ(modeOf(m_dir / "own" / "state.json"), 0600u);
    EXPECT_FALSE(fs::exists(m_dir / "gone"));

    fs::permissions(m_dir / "own" / "state.json", fs::perms(0644));
    EXPECT_TRUE(replaceFileWhole(m_dir / "own" / "state.json", "{ }", 0600, error)) << error;
    EXPECT_EQ(modeOf(m_dir / "own" / "state.json"), 0644u);
}

}  // namespace
}  // namespace zelk::test
