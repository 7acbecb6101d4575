/*
 * Collects what can be learned about the host firewall into one FirewallState. probeFirewall names
 * the active services first, then checks the right to read rules, looks up nft, runs it and hands
 * its JSON to readRuleset. Each of those steps can end the probe early with its own reading, and
 * the service names are kept however it ends. The file helpers treat what they cannot read as
 * absent.
 */
#include "diagnosis/firewall_probe.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <system_error>

#include "diagnosis/system_command.h"

namespace zelk::diagnosis {
namespace {

// The error_code overload gives false when the lookup fails, where the plain one would throw.
// Links are followed, so a link to a missing target counts as absent.
bool pathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool enabledAtBoot(const std::filesystem::path& root, const std::string& unit) {
    for (const char* folder :
         {"etc/systemd/system/multi-user.target.wants", "etc/systemd/system/sysinit.target.wants"})
        if (pathExists(root / folder / unit)) return true;
    return false;
}

// A process whose name (comm) is the given one; works without root unless /proc hides
// other users' processes.
bool processRunning(const std::filesystem::path& root, const std::string& name) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(root / "proc", error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string pid = entry->path().filename().string();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        // The process may end between the listing and this open; the read then fails and the walk
        // goes on. getline drops the newline after comm, so the bare name is compared.
        std::ifstream comm(entry->path() / "comm");
        std::string text;
        if (std::getline(comm, text) && text == name) return true;
    }
    return false;
}

bool ufwEnabled(const std::filesystem::path& root) {
    std::ifstream config(root / "etc/ufw/ufw.conf");
    std::string line;
    while (std::getline(config, line)) {
        std::string compact;
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '"' && c != '\'' && c != '\r') compact += c;
        // The first line that sets ENABLED decides. With blanks and quotes removed, ENABLED =
        // "yes" matches; a line that starts with # does not have the prefix.
        if (compact.rfind("ENABLED=", 0) == 0) return compact == "ENABLED=yes";
    }
    return false;
}

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 300) line.resize(300);
    return line;
}

// False, with the reading and the problem in state, when nft did not list the ruleset.
bool nftSucceeded(const CommandResult& run, FirewallState& state) {
    // exitCode is looked at only for a run that Exited; the other ends return first with their own
    // reading.
    switch (run.end) {
        case CommandResult::End::Cancelled:
            state.reading = FirewallState::Reading::Cancelled;
            return false;
        case CommandResult::End::StartFailed:
            state.reading = FirewallState::Reading::Failed;
            state.problem =
                "nft could not be started: " + std::string(std::strerror(run.startError));
            return false;
        case CommandResult::End::TimedOut:
            state.reading = FirewallState::Reading::Failed;
            state.problem = "nft did not finish in time";
            return false;
        case CommandResult::End::OutputTooLarge:
            state.reading = FirewallState::Reading::Failed;
            state.problem = "the ruleset is too large to read";
            return false;
        case CommandResult::End::Exited:
            break;
    }
    if (run.exitCode != 0) {
        // The check above cannot see every restriction (a namespace, a security module).
        const bool denied = run.errorOutput.find("Operation not permitted") != std::string::npos;
        state.reading = denied ? FirewallState::Reading::NoRight : FirewallState::Reading::Failed;
        state.problem = "nft failed: " + firstLine(run.errorOutput);
        return false;
    }
    return true;
}

}  // namespace

bool canReadFirewall() {
    if (::geteuid() == 0) return true;
    // Version 3 spreads the capability bits over two 32-bit words, hence the array; pid 0 asks
    // about the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // CAP_NET_ADMIN is 12, so this tests bit 12 of word 0; capabilities from 32 on are in word 1.
    return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}

std::vector<std::string> activeFirewallServices(const std::filesystem::path& root) {
    std::vector<std::string> active;
    // Either sign is enough: a daemon started by hand has no boot link, and one hidden in /proc
    // may still have its link.
    if (processRunning(root, "firewalld") || enabledAtBoot(root, "firewalld.service"))
        active.push_back("firewalld");
    if (ufwEnabled(root)) active.push_back("ufw");
    if (enabledAtBoot(root, "nftables.service")) active.push_back("nftables");
    return active;
}

FirewallState probeFirewall(std::uint16_t replyPort, const FirewallProbeSetting& setting,
                            const CancelFlag* cancel) {
    FirewallState state;
    state.activeServices = activeFirewallServices(setting.root);
    // Granted and Denied bypass the check of this process. The root applies to the service files
    // alone; nft is still looked up without it.
    const bool right = setting.right == FirewallProbeSetting::Right::Detect
                           ? canReadFirewall()
                           : setting.right == FirewallProbeSetting::Right::Granted;
    if (!right) {
        state.reading = FirewallState::Reading::NoRight;
        return state;
    }
    const auto nft = systemProgram("nft");
    if (!nft) {
        state.reading = FirewallState::Reading::NoProgram;
        return state;
    }
    const CommandResult run =
        runSystemCommand({nft->string(), "-j", "list", "ruleset"}, {}, cancel);
    if (!nftSucceeded(run, state)) return state;
    // An empty ruleset prints nothing with some nft versions.
    if (run.output.find_first_not_of(" \n") == std::string::npos) {
        state.reading = FirewallState::Reading::Read;
        return state;
    }
    RulesetReading reading = readRuleset(run.output, replyPort);
    // nft can exit with 0 and print text readRuleset cannot use. An empty dropping list would then
    // look like a ruleset without drops, so the reading must be Failed.
    if (!reading.parsed) {
        state.reading = FirewallState::Reading::Failed;
        state.problem = reading.problem;
        return state;
    }
    state.reading = FirewallState::Reading::Read;
    state.dropping = std::move(reading.dropping);
    return state;
}

}  // namespace zelk::diagnosis
