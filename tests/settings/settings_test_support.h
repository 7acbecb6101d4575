// A folder of its own for each settings test, and whole-file reads and writes.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zelk::test {

// A fresh folder under the system's temporary directory, removed with all its content at the end
// of the scope. It cannot be copied, as two owners would both remove the same folder.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "zelk-settings-XXXXXX");
        // mkdtemp writes the real name over the six X, so m_path is taken from the buffer only
        // after the call.
        if (mkdtemp(name.data())) m_path = name;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // A test may have taken the owner's rights off the folder, and without them remove_all
        // could not empty it.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The marker keeps a file that cannot be opened apart from an empty one, which reads as "".
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace zelk::test
