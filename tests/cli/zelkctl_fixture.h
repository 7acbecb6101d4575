// zelkctl run in this process against zelk-devsim, in the test's own network namespace, with
// the engine's waits shortened; each run gets its own streams and reports its exit code.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/zelkctl.h"
#include "net/engine_timings.h"
#include "support/fast_engine_timings.h"
#include "support/netns_guard.h"
#include "support/simulator_process.h"

namespace zelk::test {

using namespace std::chrono_literals;
using nlohmann::json;

struct ZelkctlRun {
    int code;
    std::string out, err;
};

inline ZelkctlRun runZelkctl(std::vector<std::string> args, const std::string& input = "",
                             bool terminal = false) {
    args.insert(args.begin(), "zelkctl");
    std::istringstream in(input);
    std::ostringstream out, err;
    cli::CliStreams io{in, out, err, false, terminal, false};
    const int code = cli::runZelkctl(args, io);
    return {code, out.str(), err.str()};
}

inline std::string macOf(int last) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:5A:00:00:00:%02X", last);
    return mac;
}

// A device of the simulator's config; extra holds its other settings (password, web, ...).
inline json device(int last, const char* ip, const std::string& name,
                   const json& extra = json::object()) {
    json config = {{"mac", macOf(last)},
                   {"ip", ip},
                   {"mask", "255.0.0.0"},
                   {"gateway", "127.0.0.1"},
                   {"name", name}};
    config.update(extra);
    return config;
}

// The window's settings file and the device book for this process, in a folder of its own,
// so that no test reads the user's; named before anything reads settings (Qt resolves it
// once per process).
inline std::string configHome() {
    // Plain storage, no destructor: the clean-up at exit still finds the name.
    static char dir[] = "/tmp/zelkctl-config-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(dir)) return false;
        setenv("XDG_CONFIG_HOME", dir, 1);
        setenv("XDG_DATA_HOME", dir, 1);
        std::atexit([] {
            std::filesystem::remove_all(std::string(dir) + "/zelk-node-setup");
            rmdir((std::string(dir) + "/Zelk").c_str());
            rmdir(dir);
        });
        return true;
    }();
    return made ? dir : "";
}

// A file of the test's own with the content given (mode 0600), removed at the end.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& content) {
        char path[] = "/tmp/zelkctl-scratch-XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
        m_path = path;
    }
    ~ScratchFile() { unlink(m_path.c_str()); }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

class SettingsFile {
  public:
    explicit SettingsFile(const std::string& content) {
        mkdir((configHome() + "/Zelk").c_str(), 0700);
        std::ofstream(path()) << content;
    }
    ~SettingsFile() { unlink(path().c_str()); }
    static std::string path() { return configHome() + "/Zelk/zelk-node-setup.conf"; }
};

class ZelkctlOverSockets : public ::testing::Test {
  protected:
    void SetUp() override {
        requireNetworkNamespace();
        ASSERT_FALSE(configHome().empty());
        EngineTimings timings = test::fastEngineTimings();
        timings.settlePause = 0ms;
        setEngineTimings(timings);
    }
    void TearDown() override { setEngineTimings(EngineTimings{}); }

    // The simulator's log from fromLine on, once it has handled all it received.
    std::vector<std::string> logged(std::string_view what, std::size_t fromLine = 0) {
        m_sim.deviceStates();
        return m_sim.linesContaining(what, fromLine);
    }

    SimulatorProcess m_sim;
};

}  // namespace zelk::test
