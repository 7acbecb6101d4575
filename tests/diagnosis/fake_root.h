// A made-up root folder for the probes that read /proc, /etc and the like.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zelk::diagnosis {

class FakeRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char pattern[] = "/tmp/zelk-fakeroot-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    void write(const std::string& path, const std::string& text) {
        // The path must be relative: joining an absolute one would drop the made-up root and name
        // the real file.
        std::filesystem::create_directories((m_root / path).parent_path());
        std::ofstream(m_root / path) << text;
    }
    void link(const std::string& path, const std::string& target) {
        std::filesystem::create_directories((m_root / path).parent_path());
        // The target need not exist, so socket:[4242] works as in /proc.
        std::filesystem::create_symlink(target, m_root / path);
    }
    std::filesystem::path m_root;
};

}  // namespace zelk::diagnosis
