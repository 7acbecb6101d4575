// zelk-devsim's command line: the flags, and the run they describe together with the
// configuration file.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devsim/device_config.h"

namespace zelk::devsim {

struct Flags {
    std::string configPath;
    std::string logPath;
    GeneratedDevices generated;
    std::string firstIp = "127.1.0.1", mask = "255.0.0.0", gateway = "127.0.0.1";
    std::string firstMac = "02:5A:00:00:00:01";
    std::vector<std::string> interfaces;
    int burstMs = 0, spacingMs = 0;
    int sendThreads = 0, sendRate = 0, floodReplies = 0, chatterEveryMs = 400, chatterBatch = 1;
    int dropRequests = 0;
    std::string chatter = "none";
    std::uint32_t seed = 1;
    int webPort = 80;
    // Behaviour of every device, as the JSON "defaults" keys of the same names.
    nlohmann::json behaviour = nlohmann::json::object();
};

void addFlags(CLI::App& app, Flags& flags);
// The run the flags and the configuration file they name describe; throws
// std::invalid_argument with the flag or key named.
RunConfig buildRun(const Flags& flags, CLI::App& app);

}  // namespace zelk::devsim
