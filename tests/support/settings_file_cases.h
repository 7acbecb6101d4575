// Settings files that the window and zelkctl must read the same way: each test of a program
// walks this one table, so the two cannot drift apart.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zelk::test {

struct SettingsFileCase {
    const char* what;
    enum class Shape { File, Folder, None } shape;
    std::string content;         // File: the bytes written
    std::string devicePassword;  // the device's own; sent at once when the file is readable
    const char* because;         // nullptr when sent; else the reason both programs give
};

inline const std::vector<SettingsFileCase>& settingsFileCases() {
    using Shape = SettingsFileCase::Shape;
    static const std::vector<SettingsFileCase> cases = {
        {"no file: the built-in password", Shape::None, "", "qrnv", nullptr},
        {"commas and a semicolon", Shape::File, "[Device]\nDefaultPassword=pa;ss,wo,rd\n",
         "pa;ss,wo,rd", nullptr},
        {"quoted spaces", Shape::File, "[Device]\nDefaultPassword=\"  pad  \"\n", "  pad  ",
         nullptr},
        {"a byte order mark", Shape::File, "\xEF\xBB\xBF[Device]\r\nDefaultPassword=b\xC3\xB6m\r\n",
         "b\xC3\xB6m", nullptr},
        {"not UTF-8", Shape::File, "[Device]\nDefaultPassword=p\xe4ss\n", "tern-42",
         "it holds bytes that are not UTF-8"},
        {"an unclosed quote", Shape::File, "[Device]\nDefaultPassword=\"unclosed\n", "tern-42",
         "its opening quote is not closed"},
        {"a folder in the file's place", Shape::Folder, "", "tern-42",
         "a folder stands in the file's place"},
    };
    return cases;
}

// Puts the case in place of file, whatever stood there before.
inline void placeSettingsFile(const SettingsFileCase& c, const std::filesystem::path& file) {
    std::filesystem::remove_all(file);
    std::filesystem::create_directories(file.parent_path());
    if (c.shape == SettingsFileCase::Shape::Folder) std::filesystem::create_directory(file);
    if (c.shape == SettingsFileCase::Shape::File)
        std::ofstream(file, std::ios::binary) << c.content;
}

}  // namespace zelk::test
