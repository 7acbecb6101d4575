// What each simulated device is and how it behaves, read from a JSON file or made from
// command-line flags.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "protocol/device_record.h"
#include "protocol/packet_format.h"

namespace zelk::devsim {

// How a device answers a SetAddressRequest or a FollowUpRequest for its MAC.
enum class Answer {
    Normal,     // accept when the password matches, else refuse
    Accept,     // accept whatever the password
    Refuse,     // refuse whatever the password
    Silent,     // never answer
    BadStatus,  // answer with the status badStatus (neither accepted nor refused)
    NoStatus,   // answer without a status field
};

enum class WebMode {
    Serve,        // a listener on port 80 of the device's address, answering with a page
    Refuse,       // no listener: the kernel refuses connections
    NeverAnswer,  // a listener whose queue is kept full: connections neither complete nor fail
};

// When an accepted change of a device that already has an address takes effect. A device
// without an address gets no follow-up from the tool, so its change always takes effect at
// its SetAddressRequest. Never: the device accepts every change and keeps its old settings
// (a faulty device, or a reply forged by another host).
enum class ApplyOn { SetAddress, FollowUp, Never };

// Extra datagrams a device sends next to its discovery reply.
enum class Junk {
    WrongMagic,        // its reply with the magic "ZELk"
    UnknownType,       // its reply with the message type 0x0102
    DiscoveryRequest,  // a request-shaped packet: a DiscoveryRequest to all devices
    SetAddressReply,   // a stray SetAddressReply with status 0
    FollowUpReply,     // a stray FollowUpReply with status 0
    Empty,             // a datagram of 0 bytes
};

// A talkative host on the network, sending to whoever asked for discovery.
enum class Chatter {
    None,
    Junk,          // four bytes, "ZELK": no packet at all
    FreshReplies,  // valid discovery replies, each with a MAC never sent before
};

// The one table of each mode's names, for the configuration, the flags and the log.
template <typename E>
struct NamedValue {
    const char* name;
    E value;
};
inline constexpr std::array<NamedValue<Answer>, 6> kAnswerNames = {{
    {"normal", Answer::Normal},
    {"accept", Answer::Accept},
    {"refuse", Answer::Refuse},
    {"silent", Answer::Silent},
    {"bad-status", Answer::BadStatus},
    {"no-status", Answer::NoStatus},
}};
inline constexpr std::array<NamedValue<Junk>, 6> kJunkNames = {{
    {"wrong-magic", Junk::WrongMagic},
    {"unknown-type", Junk::UnknownType},
    {"discovery-request", Junk::DiscoveryRequest},
    {"set-address-reply", Junk::SetAddressReply},
    {"follow-up-reply", Junk::FollowUpReply},
    {"empty", Junk::Empty},
}};
inline constexpr std::array<NamedValue<ApplyOn>, 3> kApplyOnNames = {{
    {"set-address", ApplyOn::SetAddress},
    {"follow-up", ApplyOn::FollowUp},
    {"never", ApplyOn::Never},
}};
inline constexpr std::array<NamedValue<WebMode>, 3> kWebModeNames = {{
    {"serve", WebMode::Serve},
    {"refuse", WebMode::Refuse},
    {"never-answer", WebMode::NeverAnswer},
}};
inline constexpr std::array<NamedValue<Chatter>, 3> kChatterNames = {{
    {"none", Chatter::None},
    {"junk", Chatter::Junk},
    {"fresh-replies", Chatter::FreshReplies},
}};
// The name a table gives the value; "?" for one it lacks.
template <typename E, std::size_t N>
constexpr const char* nameOf(const std::array<NamedValue<E>, N>& names, E value) {
    for (const auto& named : names) {
        if (named.value == value) return named.name;
    }
    return "?";
}
// "a|b|c", for a flag's help text.
template <typename E, std::size_t N>
std::string namesOf(const std::array<NamedValue<E>, N>& names) {
    std::string text;
    for (const auto& named : names) text += std::string(text.empty() ? "" : "|") + named.name;
    return text;
}

struct DeviceConfig {
    MacAddress mac{};
    std::uint32_t ip = 0;       // network order; 0: the device has no address
    std::uint32_t mask = 0;     // network order
    std::uint32_t gateway = 0;  // network order
    std::string name;           // may hold NUL bytes and be longer than a field can carry
    std::uint8_t model = 1;
    std::uint8_t auxCode = 0;
    std::string auxText;

    std::string password = "qrnv";
    // When set, each request's log line says whether its password equals this one, so a
    // test can check the exact bytes the tool sent without the log holding them.
    std::optional<std::string> expectPassword;
    Answer setAddressAnswer = Answer::Normal;
    Answer followUpAnswer = Answer::Normal;
    std::uint8_t badStatus = 1;
    std::optional<std::string> refuseMessage;  // the message field of a refusal, if any
    ApplyOn applyOn = ApplyOn::FollowUp;
    int setAddressDelayMs = 0;  // a late SetAddressReply
    int followUpDelayMs = 0;
    WebMode web = WebMode::Serve;

    // The discovery reply.
    bool answerDiscovery = true;
    int replyDelayMs = 0;
    int jitterMs = 0;    // a random extra delay of 0..jitterMs for each reply
    int duplicates = 0;  // extra copies of each reply
    std::array<std::uint8_t, 4> magic = kMagic;
    std::uint16_t replyType = static_cast<std::uint16_t>(MessageType::DiscoveryReply);
    std::vector<std::string> omitFields;           // field names left out of the reply
    std::optional<std::string> undefinedTagAfter;  // field name, or "start"
    std::uint8_t undefinedTag = 12;
    std::map<std::string, std::string> repeatedFields;  // field -> value of an earlier copy
    std::size_t padTo = 0;                              // total datagram size made with fillers
    bool padAtStart = false;                            // fillers before the fields, not after
    std::optional<std::uint16_t> claimPayloadLength;
    std::vector<Junk> junkBefore;
    std::vector<Junk> junkAfter;
};

struct RunConfig {
    std::vector<DeviceConfig> devices;
    std::vector<std::string> interfaceAddresses;  // where the group is joined
    int burstMs = 0;    // spread the replies to one request evenly over this window
    int spacingMs = 0;  // between consecutive replies to one request
    std::uint32_t seed = 1;
    std::uint16_t webPort = 80;
    // Above 0: the answers to a discovery request leave at once, as fast as the kernel
    // takes them, from this many threads, and the log gets one summary line instead of a
    // line per datagram. Delays and the burst window are not kept then.
    int sendThreads = 0;
    int sendRate = 0;  // datagrams per second for those threads together; 0: no limit
    // Discovery replies with fresh MACs (02:5B:...), in no device table, added to the
    // answers of each request; always sent at once, as above.
    int floodReplies = 0;
    // From the first discovery request on: chatterBatch datagrams to its sender every
    // chatterEveryMs, for as long as the simulator runs (a later request retargets it).
    Chatter chatter = Chatter::None;
    int chatterEveryMs = 400;
    int chatterBatch = 1;
    // The first this many discovery requests are dropped unanswered, as on a lossy link.
    int dropRequests = 0;
};

// Fields of a discovery reply by name, in the order the reply carries them.
inline constexpr std::array<const char*, 8> kReplyFieldNames = {
    "mac", "ip", "mask", "gateway", "name", "model", "aux_code", "aux_text"};

// Fills the device from a JSON object: only the keys present change it. Throws
// std::invalid_argument with a message naming the key for an unknown key or a bad value.
void applyDeviceJson(const nlohmann::json& object, DeviceConfig& device);

// The generated devices of the command line's common case.
struct GeneratedDevices {
    int count = 0;
    int unaddressed = 0;  // the last ones of the count have no address
    MacAddress firstMac = {0x02, 0x5A, 0, 0, 0, 1};
    std::uint32_t firstIp = 0x0100017F;  // 127.1.0.1, network order
    std::uint32_t mask = 0x000000FF;     // 255.0.0.0
    std::uint32_t gateway = 0x0100007F;  // 127.0.0.1
    std::string namePrefix = "Device ";
    std::string password = "qrnv";
};
// MACs from firstMac upward, names "<prefix>1" upward, models cycling 1..16, addresses
// from firstIp upward (skipping none); each starts from the given defaults.
std::vector<DeviceConfig> generateDevices(const GeneratedDevices& plan,
                                          const DeviceConfig& defaults);

// A configuration file is {"defaults": {...}, "devices": [{...}, ...]} plus run-wide keys.
// Each reads its part; device entries start from the defaults given. Both throw
// std::invalid_argument with a message naming the key.
void applyRunJson(const nlohmann::json& root, RunConfig& run);
std::vector<DeviceConfig> devicesFromJson(const nlohmann::json& root, const DeviceConfig& defaults);

// src/protocol's readers (parseMac, parseIpv4) in the shape the configuration readers use;
// the texts are written with its ipv4String and macString.
bool parseMac(const std::string& text, MacAddress& mac);
bool parseIp(const std::string& text, std::uint32_t& networkOrder);

}  // namespace zelk::devsim
