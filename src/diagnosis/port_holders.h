// Which programs hold a local UDP port: the sockets of /proc/net/udp on that port (this
// network namespace's), matched by inode to the descriptors under /proc/PID/fd. Without root
// only this user's processes can be looked into; the others stay unnamed.
//
// Threads: any thread but the UI thread (it walks /proc).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelk::diagnosis {

struct PortHolder {
    int pid = 0;
    std::string name;  // the process's comm
};

// root: "/" but in tests, where a made-up folder stands in for it.
std::vector<PortHolder> udpPortHolders(std::uint16_t port, const std::filesystem::path& root = "/");

}  // namespace zelk::diagnosis
