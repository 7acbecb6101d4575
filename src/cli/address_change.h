// One device's address change, as set-ip and undo make it: a search finds the device by
// MAC, the settings go out, one search after the settling pause must show them, and the
// reachability check follows. Every step is journalled and said on the streams.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/command_options.h"
#include "protocol/device_record.h"

namespace zelk::cli {

// The options set-ip and undo share.
struct AddressChangeOptions {
    AdapterOptions adapter;
    PasswordOptions password;
    bool noCheck = false;
    std::optional<double> timeout;

    void addTo(CLI::App& command);
};

// What is not given stays as the device has it. via: who made the change, for the journal.
int changeAddress(CliStreams& io, const AddressChangeOptions& options, const MacAddress& mac,
                  std::uint32_t ip, std::optional<std::uint32_t> mask,
                  std::optional<std::uint32_t> gateway, std::string_view via);

}  // namespace zelk::cli
