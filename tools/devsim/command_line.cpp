/*
 * Declares the simulator's command-line flags and turns the parsed result, together with an
 * optional JSON configuration file, into one RunConfig. addFlags must run before the command line
 * is parsed and buildRun after it; the Flags object is shared by both and has to outlive the
 * parsing, because the options write straight into it. Run settings and device behaviour take
 * separate paths: the former are copied over the file's values only when their flag was given, the
 * latter are gathered as JSON and applied over the file's defaults. Bad input found while building
 * is reported as std::invalid_argument.
 */
#include "devsim/command_line.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

namespace zelk::devsim {
namespace {

using nlohmann::json;

// Registers a flag whose value, when given, becomes the JSON key of every device.
template <typename T>
void behaviourFlag(CLI::App& app, Flags& flags, const std::string& name, const std::string& key,
                   const std::string& help) {
    // The callback runs only for a flag that was given, so an absent flag leaves no key and cannot
    // override the file. The key is captured by value because it must survive until parsing, while
    // flags is held by reference. T decides the JSON type: --jitter-ms 30 stores the number 30
    // under jitter_ms.
    app.add_option_function<T>(
        name, [&flags, key](const T& value) { flags.behaviour[key] = value; }, help);
}

void addFileAndDeviceFlags(CLI::App& app, Flags& flags) {
    // The file's existence is checked during parsing; readConfig still has to handle one that
    // exists but cannot be opened.
    app.add_option("--config", flags.configPath, "JSON file with devices and behaviour")
        ->check(CLI::ExistingFile);
    app.add_option("--log", flags.logPath, "write the log here instead of standard output");
    app.add_option("--devices", flags.generated.count, "number of generated devices")
        ->check(CLI::Range(0, 100000));
    // Only the sign can be checked here, since the upper limit depends on --devices, which may
    // come later on the command line; generatedDevices compares the two.
    app.add_option("--unaddressed", flags.generated.unaddressed,
                   "the last N generated devices have no address (ip 0)")
        ->check(CLI::NonNegativeNumber);
    // Addresses and MACs stay text until generatedDevices parses them, so a malformed one is
    // reported when the run is built and not by the parser. The default shown in the help is the
    // value the field holds at this call.
    app.add_option("--first-ip", flags.firstIp, "address of the first generated device")
        ->capture_default_str();
    app.add_option("--first-mac", flags.firstMac,
                   "MAC of the first generated device (the others count up from it)")
        ->capture_default_str();
    app.add_option("--mask", flags.mask, "subnet mask of the generated devices")
        ->capture_default_str();
    app.add_option("--gateway", flags.gateway, "gateway of the generated devices")
        ->capture_default_str();
    app.add_option("--name-prefix", flags.generated.namePrefix,
                   "generated names: prefix and number")
        ->capture_default_str();
    app.add_option("--password", flags.generated.password,
                   "password of the generated devices (default qrnv)");
}

// These options only fill Flags. A new one also needs its line in applyRunFlags, or its value
// never reaches the run.
void addRunFlags(CLI::App& app, Flags& flags) {
    app.add_option("--interface-address", flags.interfaces,
                   "local address on which to join 224.0.5.128 (repeatable; default 127.0.0.1)");
    app.add_option("--burst-ms", flags.burstMs,
                   "spread the replies to one discovery request evenly over this many ms")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--spacing-ms", flags.spacingMs, "pause between consecutive replies, in ms")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", flags.seed, "seed of the jitter");
    app.add_option("--send-threads", flags.sendThreads,
                   "send the answers to a discovery request at once from N threads, as fast as "
                   "the kernel takes them (one summary log line)")
        ->check(CLI::Range(0, 64));
    app.add_option("--send-rate", flags.sendRate,
                   "with --send-threads or --flood: at most N datagrams per second in all")
        ->check(CLI::Range(0, 100000000));
    app.add_option("--flood", flags.floodReplies,
                   "add N discovery replies with fresh MACs to the answers of each request")
        ->check(CLI::Range(0, 10000000));
    // Any text is accepted at this point; applyRunFlags looks the name up and rejects an unknown
    // one.
    app.add_option("--chatter", flags.chatter,
                   "a talkative host after the first discovery request: " + namesOf(kChatterNames));
    app.add_option("--chatter-every-ms", flags.chatterEveryMs, "pause between chatter batches")
        ->capture_default_str()
        ->check(CLI::Range(1, 3600000));
    app.add_option("--chatter-batch", flags.chatterBatch, "datagrams per chatter batch")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--drop-requests", flags.dropRequests,
                   "drop the first N discovery requests unanswered (a lossy link)")
        ->check(CLI::Range(0, 1000000));
    // The range also guarantees that the later cast to 16 bits loses nothing.
    app.add_option("--web-port", flags.webPort, "TCP port of the web pages")
        ->capture_default_str()
        ->check(CLI::Range(1, 65535));
}

// The parser checks only that a value fits its type. The collected keys go through applyDeviceJson
// in buildRun, the same function that handles the file's defaults, so each key here must be
// spelled as in the file.
void addBehaviourFlags(CLI::App& app, Flags& flags) {
    behaviourFlag<int>(app, flags, "--reply-delay-ms", "reply_delay_ms",
                       "delay of each discovery reply");
    behaviourFlag<int>(app, flags, "--jitter-ms", "jitter_ms", "random extra delay of up to N ms");
    behaviourFlag<int>(app, flags, "--duplicates", "duplicates",
                       "extra copies of each discovery reply");
    behaviourFlag<std::string>(app, flags, "--set-address", "set_address", namesOf(kAnswerNames));
    behaviourFlag<std::string>(app, flags, "--follow-up", "follow_up", namesOf(kAnswerNames));
    behaviourFlag<int>(app, flags, "--bad-status", "bad_status", "status of a bad-status answer");
    behaviourFlag<std::string>(app, flags, "--refuse-message", "refuse_message",
                               "message text sent with a refusal");
    behaviourFlag<std::string>(app, flags, "--apply-on", "apply_on",
                               namesOf(kApplyOnNames) + ": when a device with an address changes");
    behaviourFlag<int>(app, flags, "--set-address-delay-ms", "set_address_delay_ms",
                       "send each SetAddressReply this late");
    behaviourFlag<int>(app, flags, "--follow-up-delay-ms", "follow_up_delay_ms",
                       "send each FollowUpReply this late");
    behaviourFlag<std::string>(app, flags, "--web", "web", namesOf(kWebModeNames));
    behaviourFlag<std::string>(app, flags, "--magic", "magic", "4 bytes to send as the magic");
    behaviourFlag<int>(app, flags, "--reply-type", "reply_type",
                       "message type of discovery replies");
    behaviourFlag<std::string>(app, flags, "--undefined-tag-after", "undefined_tag_after",
                               "put an undefined tag after this field (or \"start\")");
    behaviourFlag<int>(app, flags, "--pad-to", "pad_to", "pad each discovery reply to N bytes");
    behaviourFlag<int>(app, flags, "--claim-payload-length", "claim_payload_length",
                       "header payload length to claim in discovery replies");
    // The vector type lets this flag carry several values, which become a JSON array under the one
    // key.
    behaviourFlag<std::vector<std::string>>(app, flags, "--junk-before", "junk_before",
                                            "extra datagrams before each reply");
    behaviourFlag<std::vector<std::string>>(app, flags, "--junk-after", "junk_after",
                                            "extra datagrams after each reply");
}

json readConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::invalid_argument("cannot open the configuration file " + path);
    try {
        return json::parse(in);
    } catch (const json::parse_error& e) {
        // The parser's own exception type is replaced, so callers handle a single type, and the
        // path is added to tell which file is at fault.
        throw std::invalid_argument(path + ": not valid JSON: " + e.what());
    }
}

// Works on a copy, as flags is const, and fills in the fields that were kept as text. The texts
// are parsed even when no devices are to be generated, so a bad address is an error in that case
// too.
GeneratedDevices generatedDevices(const Flags& flags) {
    GeneratedDevices generated = flags.generated;
    if (!parseIp(flags.firstIp, generated.firstIp))
        throw std::invalid_argument("--first-ip: not an address");
    if (!parseMac(flags.firstMac, generated.firstMac))
        throw std::invalid_argument("--first-mac: not a MAC address");
    if (!parseIp(flags.mask, generated.mask)) throw std::invalid_argument("--mask: not an address");
    if (!parseIp(flags.gateway, generated.gateway))
        throw std::invalid_argument("--gateway: not an address");
    // Equal numbers are allowed: with 5 devices and 5 unaddressed, none has an address.
    if (generated.unaddressed > generated.count) {
        throw std::invalid_argument("--unaddressed is larger than --devices");
    }
    return generated;
}

// A flag given wins over the configuration file's key.
void applyRunFlags(const Flags& flags, CLI::App& app, RunConfig& run) {
    // Presence is what counts, not the value: --burst-ms 0 replaces an earlier setting with 0,
    // while leaving the flag out keeps what the run already holds.
    if (app.count("--interface-address")) run.interfaceAddresses = flags.interfaces;
    // The fallback has to come after the flag and the file have both had their say; it fills the
    // list only if it is still empty.
    if (run.interfaceAddresses.empty()) run.interfaceAddresses = {"127.0.0.1"};
    if (app.count("--burst-ms")) run.burstMs = flags.burstMs;
    if (app.count("--spacing-ms")) run.spacingMs = flags.spacingMs;
    if (app.count("--seed")) run.seed = flags.seed;
    if (app.count("--web-port")) run.webPort = static_cast<std::uint16_t>(flags.webPort);
    if (app.count("--send-threads")) run.sendThreads = flags.sendThreads;
    if (app.count("--send-rate")) run.sendRate = flags.sendRate;
    if (app.count("--flood")) run.floodReplies = flags.floodReplies;
    if (app.count("--chatter")) {
        // The name must match an entry exactly; otherwise the error lists the accepted ones.
        const auto named = std::find_if(kChatterNames.begin(), kChatterNames.end(),
                                        [&](const auto& n) { return flags.chatter == n.name; });
        if (named == kChatterNames.end())
            throw std::invalid_argument("--chatter: expected " + namesOf(kChatterNames));
        run.chatter = named->value;
    }
    if (app.count("--chatter-every-ms")) run.chatterEveryMs = flags.chatterEveryMs;
    if (app.count("--chatter-batch")) run.chatterBatch = flags.chatterBatch;
    if (app.count("--drop-requests")) run.dropRequests = flags.dropRequests;
}

// Expects the complete list, because a generated MAC, counted up from the first, can equal one
// written in the file. It stops at the first repeat and names it.
void checkDistinctMacs(const std::vector<DeviceConfig>& devices) {
    std::set<MacAddress> macs;
    for (const DeviceConfig& d : devices) {
        if (!macs.insert(d.mac).second) {
            throw std::invalid_argument("two devices have the MAC " + macString(d.mac));
        }
    }
}

}  // namespace

void addFlags(CLI::App& app, Flags& flags) {
    addFileAndDeviceFlags(app, flags);
    addRunFlags(app, flags);
    addBehaviourFlags(app, flags);
}

// The order of the steps sets the precedence: the file comes first, then the command line over it,
// and the devices are made only once the defaults are final.
RunConfig buildRun(const Flags& flags, CLI::App& app) {
    RunConfig run;
    DeviceConfig defaults;
    // Starting from an empty object lets devicesFromJson be called the same way whether or not a
    // file was given.
    json root = json::object();
    if (!flags.configPath.empty()) {
        root = readConfig(flags.configPath);
        applyRunJson(root, run);
        if (root.contains("defaults")) applyDeviceJson(root.at("defaults"), defaults);
    }
    try {
        // Applied after the file's defaults so that the command line wins: with jitter_ms 10 there
        // and --jitter-ms 30 here, the default becomes 30.
        applyDeviceJson(flags.behaviour, defaults);
    } catch (const std::invalid_argument& e) {
        // The prefix tells an error in a flag from one in the file, as both come out of the same
        // function.
        throw std::invalid_argument(std::string("command line: ") + e.what());
    }
    // Generated devices come first in the list, followed by those from the file; both are built
    // from the same merged defaults.
    run.devices = generateDevices(generatedDevices(flags), defaults);
    for (DeviceConfig& d : devicesFromJson(root, defaults)) run.devices.push_back(std::move(d));
    // Comes after applyRunJson has filled the run, so that flags given replace the file's values
    // and not the other way round.
    applyRunFlags(flags, app, run);
    checkDistinctMacs(run.devices);
    return run;
}

}  // namespace zelk::devsim
