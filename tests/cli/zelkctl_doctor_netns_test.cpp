// zelkctl doctor in a namespace with two extra adapters, 10.200.0.1 (zelkadapter0) and
// 10.200.1.1 (zelkadapter1); the devices answer only through the second.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <thread>

#include "cli/exit_codes.h"
#include "net/socket_api.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;

// Runs a shell command of the test namespace; the test fails when it does.
void shell(const std::string& command) {
    // ASSERT returns only from this helper, which must therefore be void. The calling test is
    // marked as failed but carries on with its next line.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The kinds keep the report's order and any repeats, so callers can look for one kind without
// depending on the wording of the findings.
std::vector<std::string> findingKinds(const json& report) {
    std::vector<std::string> kinds;
    for (const json& finding : report["findings"]) kinds.push_back(finding["kind"]);
    return kinds;
}

// The result refers into the report passed in, so the caller has to keep that report in a variable
// for as long as it uses the section.
const json& interfaceNamed(const json& report, const std::string& name) {
    for (const json& section : report["interfaces"])
        if (section["name"] == name) return section;
    // It is static because a reference to it is returned; a local object would be gone by then.
    // The failure is recorded here, with the name that was looked for.
    static const json none;
    ADD_FAILURE() << "no section for " << name;
    return none;
}

bool has(const std::vector<std::string>& kinds, const std::string& kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

class ZelkctlDoctor : public ZelkctlOverSockets {
  protected:
    // Both repairs run after every test, also after one that stopped early, because the rules and
    // adapters belong to the namespace and would carry over. Deleting a table that was never made
    // fails, and that result is ignored.
    void TearDown() override {
        std::system("nft delete table inet zelkdrop 2>/dev/null");
        // An adapter a test removed comes back for the next.
        std::system(
            "ip link show zelkadapter1 >/dev/null 2>&1 || { ip link add zelkadapter1 type bridge "
            "&& ip addr add 10.200.1.1/24 dev zelkadapter1 && ip link set zelkadapter1 up; }");
        ZelkctlOverSockets::TearDown();
    }
    // The simulator is tied to the address of zelkadapter1, so replies arrive through that adapter
    // alone. Further simulator options are appended after it.
    void startDevices(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--interface-address", "10.200.1.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_sim.startWithConfig(
            {{"devices",
              json::array({device(1, "127.1.0.1", "Hall"), device(2, "127.1.0.2", "Lab")})}},
            args));
    }
    // The exit code is checked with EXPECT, so the report is still parsed and returned when the
    // code is wrong, and the caller's own checks can show more of what happened.
    static json doctorJson(const std::vector<std::string>& extra, int expectedCode) {
        std::vector<std::string> args = {"doctor", "--format", "json"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ZelkctlRun run = runZelkctl(args);
        EXPECT_EQ(run.code, expectedCode) << run.err;
        return json::parse(run.out);
    }
};

TEST_F(ZelkctlDoctor, DevicesFoundAreCountedPerAdapterAndTheJsonReadsBack) {
    startDevices();
    const json report = doctorJson({}, ExitSuccess);
    EXPECT_EQ(report["devicesFound"], 2);
    EXPECT_TRUE(report["findings"].empty()) << report["findings"].dump();
    const json& second = interfaceNamed(report, "zelkadapter1");
    EXPECT_EQ(second["searched"], true);
    // The counts belong to the adapter a reply came through: both devices are booked here and none
    // under zelkadapter0, although both adapters were searched.
    EXPECT_EQ(second["stored"], 2);
    EXPECT_EQ(second["requestsSent"], 1);
    EXPECT_EQ(second["addresses"][0]["address"], "10.200.1.1");
    EXPECT_EQ(second["addresses"][0]["prefix"], 24);
    EXPECT_NE(second["allowCommands"]["nft"].get<std::string>().find(
                  "ip saddr 10.200.1.0/24 udp sport 2362 accept"),
              std::string::npos);
    EXPECT_EQ(interfaceNamed(report, "zelkadapter0")["stored"], 0);
    EXPECT_EQ(report["groupRoute"], "lo");

    // One adapter chosen: the other is reported as not searched, and why.
    const json chosen = doctorJson({"--adapter", "zelkadapter0"}, ExitDeviceFailure);
    EXPECT_EQ(interfaceNamed(chosen, "zelkadapter1")["notSearched"], "not-chosen");
    EXPECT_TRUE(has(findingKinds(chosen), "no-devices"));
}

TEST_F(ZelkctlDoctor, AnEmptyNetworkSaysNoDeviceAnswered) {
    // No simulator is started in this test, so the search runs its course without a single reply.
    const ZelkctlRun run = runZelkctl({"doctor"});
    EXPECT_EQ(run.code, ExitDeviceFailure);
    EXPECT_NE(run.out.find("Interface zelkadapter0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Devices found in the last search: 0"), std::string::npos);
    EXPECT_NE(run.out.find("- No device answered"), std::string::npos) << run.out;
    // list's own hint points here.
    const ZelkctlRun list = runZelkctl({"list"});
    EXPECT_NE(list.err.find("zelkctl doctor"), std::string::npos) << list.err;
}

TEST_F(ZelkctlDoctor, ARulesetDroppingTheRepliesIsNamedAndUnreadWithoutTheRight) {
    startDevices();
    // The chain accepts by default and drops only UDP packets from source port 2362, so the search
    // goes out but its replies are lost. The quoted EOF keeps the shell from expanding anything in
    // the rules. TearDown deletes the table.
    shell(
        "nft -f - <<'EOF'\n"
        "table inet zelkdrop {\n"
        "  chain input { type filter hook input priority 0; policy accept; udp sport 2362 drop; }\n"
        "}\nEOF");
    const json report = doctorJson({}, ExitDeviceFailure);
    EXPECT_EQ(report["firewall"]["reading"], "read");
    // ASSERT is needed because the next line takes element 0.
    ASSERT_EQ(report["firewall"]["dropping"].size(), 1u) << report["firewall"].dump();
    const json& drop = report["firewall"]["dropping"][0];
    EXPECT_EQ(drop["family"], "inet");
    EXPECT_EQ(drop["table"], "zelkdrop");
    EXPECT_EQ(drop["chain"], "input");
    EXPECT_EQ(drop["verdict"], "drop");
    EXPECT_TRUE(has(findingKinds(report), "firewall-drops"));
    // The command to let them in goes before the drop, into the same chain.
    EXPECT_EQ(interfaceNamed(report, "zelkadapter1")["allowCommands"]["nft"],
              "nft insert rule inet zelkdrop input ip saddr 10.200.1.0/24 udp sport 2362 accept");

    // The same program without root or its capabilities cannot read the rules.
    FILE* pipe = popen(
        "XDG_CONFIG_HOME=/nonexistent/zelk setpriv --reuid=65534 --regid=65534 "
        "--clear-groups --inh-caps=-all --bounding-set=-all " ZELKCTL_PATH " doctor 2>/dev/null",
        "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // The output is read to its end before pclose, so the child is not stopped by a closed pipe
    // and the text is complete.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code. A child ended by a signal becomes -1, which no
    // exit code can equal.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, ExitDeviceFailure) << out;
    EXPECT_NE(out.find("Firewall: the rules could not be read (it takes root or CAP_NET_ADMIN)."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("- The firewall's rules could not be read; active firewall services: "),
              std::string::npos)
        << out;
    // The drop is still in force and no device is found, but a report that could not read the
    // rules must not name the table.
    EXPECT_EQ(out.find("zelkdrop"), std::string::npos);
}

TEST_F(ZelkctlDoctor, ASearchCutAtItsBoundIsAFinding) {
    // Only the bound on a search pass is changed; the other waits stay as the fixture shortened
    // them. TearDown puts the defaults back.
    EngineTimings timings = engineTimings();
    timings.passDeadline = 1s;
    setEngineTimings(timings);
    // With chatter every 50 ms, some twenty rounds fit into the bound of one second, so the
    // network does not fall quiet before the bound cuts the search.
    startDevices({"--chatter", "fresh-replies", "--chatter-every-ms", "50"});
    const ZelkctlRun run = runZelkctl({"doctor", "--format", "json"});
    // A search cut short is a finding but not a failure, as devices were found.
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_TRUE(has(findingKinds(json::parse(run.out)), "search-cut")) << run.out;
    EXPECT_NE(run.err.find("while devices were still answering"), std::string::npos) << run.err;
}

TEST_F(ZelkctlDoctor, AnAdapterRemovedDuringTheSearchIsAFinding) {
    EngineTimings timings = engineTimings();
    // The adapter goes after 400 ms, which leaves more than a second of the bound. The chatter
    // keeps the search running past that moment.
    timings.passDeadline = 1500ms;
    setEngineTimings(timings);
    startDevices({"--chatter", "fresh-replies", "--chatter-every-ms", "50"});
    // doctorJson blocks until the search is over, so the removal has to come from a second thread.
    std::thread remover([] {
        std::this_thread::sleep_for(400ms);
        std::system("ip link del zelkadapter1");
    });
    const json report = doctorJson({}, ExitSuccess);
    // The thread is joined before anything is checked: destroying a thread that was not joined
    // would end the whole test program.
    remover.join();
    EXPECT_TRUE(has(findingKinds(report), "adapter-gone")) << report["findings"].dump();
    EXPECT_EQ(interfaceNamed(report, "zelkadapter1")["disappeared"], true);
    EXPECT_EQ(interfaceNamed(report, "zelkadapter1")["lost"], "went away");
    EXPECT_NE(
        report["findings"].dump().find("The adapter zelkadapter1 went away during the search."),
        std::string::npos)
        << report["findings"].dump();
}

// The port is --reply-port's, else the window's Discovery/ReplyPort; held elsewhere, it is a
// finding and the search goes on.
TEST_F(ZelkctlDoctor, AReplyPortHeldElsewhereIsAFindingAndTheSearchGoesOn) {
    startDevices();
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    // Bound to every local address, the holder conflicts with a bind to this port on whichever
    // adapter the search uses.
    const sockaddr_in any = makeAddress(htonl(INADDR_ANY), 40135);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    const struct {
        std::vector<std::string> args;
        const char* setting;
        int port;
    } cases[] = {
        {{"--reply-port", "40135"}, nullptr, 40135},
        {{}, "[Discovery]\nReplyPort=40135\n", 40135},
        {{"--reply-port", "0"}, "[Discovery]\nReplyPort=40135\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "no settings file");
        std::optional<SettingsFile> settings;
        // The settings file lasts for one round only: its destructor deletes it, so the next case
        // starts from its own settings.
        if (c.setting) settings.emplace(c.setting);
        const json report = doctorJson(c.args, ExitSuccess);
        const std::string findings = report["findings"].dump();
        EXPECT_EQ(report["replyPort"], c.port);
        EXPECT_EQ(report["devicesFound"], 2);
        // In the third case the option's 0 overrides the file's 40135. Port 0 lets the system pick
        // a free port, so nothing collides and the finding must be absent.
        EXPECT_EQ(has(findingKinds(report), "reply-port-taken"), c.port == 40135) << findings;
        if (c.port != 40135) continue;
        // The holder is this test's own process.
        EXPECT_NE(findings.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos)
            << findings;
        // With a fixed reply port the firewall command can name it as the destination. The case
        // with port 0 has left the loop by now.
        EXPECT_NE(
            interfaceNamed(report, "zelkadapter1")["allowCommands"]["ufw"].get<std::string>().find(
                "to any port 40135"),
            std::string::npos);
    }
    ::close(holder);
}

}  // namespace
}  // namespace zelk::test
