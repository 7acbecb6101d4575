/*
 * Finds the processes that hold a UDP port by joining two views of /proc. socketInodes takes the
 * inodes of the port's sockets from the kernel's table, and udpPortHolders then looks through each
 * process's descriptors for links to one of them. An empty result can mean a free port or a holder
 * whose descriptors may not be read.
 */
#include "diagnosis/port_holders.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace zelk::diagnosis {
namespace {

// The inodes of the sockets bound to the port: "sl local_address rem_address st tx:rx tr
// tm->when retrnsmt uid timeout inode ...", the address as HEX:PORT in hex.
std::set<std::string> socketInodes(std::uint16_t port, const std::filesystem::path& root) {
    std::set<std::string> inodes;
    std::ifstream table(root / "proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        unsigned long localPort = 0;
        try {
            // The part after the colon is hexadecimal: 0100007F:093A gives 0x093A, which is 2362.
            localPort = std::stoul(local.substr(colon + 1), nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        if (localPort == port && inode != "0") inodes.insert(inode);
    }
    return inodes;
}

}  // namespace

std::vector<PortHolder> udpPortHolders(std::uint16_t port, const std::filesystem::path& root) {
    std::vector<PortHolder> holders;
    const std::set<std::string> inodes = socketInodes(port, root);
    // Spares the walk over every process when no socket has the port.
    if (inodes.empty()) return holders;
    std::error_code error;
    for (std::filesystem::directory_iterator process(root / "proc", error), end;
         !error && process != end; process.increment(error)) {
        const std::string pid = process->path().filename().string();
        if (pid.empty() ||
            !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        // Kept apart from the outer error, so a process that has ended or may not be read is
        // skipped without ending the walk.
        std::error_code fdError;
        for (std::filesystem::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
             !fdError && fd != fdEnd; fd.increment(fdError)) {
            std::error_code linkError;
            const std::string target =
                std::filesystem::read_symlink(fd->path(), linkError).string();
            if (linkError || target.rfind("socket:[", 0) != 0 || target.back() != ']') continue;
            // Cuts the number out of the link: socket:[48213] has 15 characters, 8 before the
            // number and 1 after, so 15 - 9 = 6 less the bracket's share leaves 48213.
            if (!inodes.count(target.substr(8, target.size() - 9))) continue;
            std::ifstream comm(process->path() / "comm");
            std::string name;
            std::getline(comm, name);
            holders.push_back({std::stoi(pid), name});
            // One matching descriptor is enough; without this a process with several sockets on
            // the port would be listed more than once.
            break;
        }
    }
    return holders;
}

}  // namespace zelk::diagnosis
