/*
 * Turns JSON and a generation plan into the configurations the simulator runs on. Two tables map a
 * key to a setter; applyDeviceJson and applyRunJson look up the keys they find and call the
 * setter, which checks the value and stores it, or throws std::invalid_argument naming the key.
 * devicesFromJson lays an entry's keys over a copy of the defaults, while generateDevices counts
 * MACs and addresses upward from a start. An absent key leaves its field as it was, so the
 * defaults have to be filled in before devices are made from them.
 */
#include "devsim/device_config.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "protocol/address_text.h"
#include "protocol/device_record.h"

namespace zelk::devsim {
namespace {

using nlohmann::json;

// Being noreturn, it lets readers such as enumOf end with a call to it and no return value.
[[noreturn]] void fail(const std::string& key, const std::string& what) {
    throw std::invalid_argument("\"" + key + "\": " + what);
}

std::string textOf(const json& value, const std::string& key) {
    if (!value.is_string()) fail(key, "expected a string");
    return value.get<std::string>();
}

// Both bounds are allowed values. Callers narrow the result to the member's type, so the range
// passed in must fit that type. A JSON 5.0 is a floating-point number and is refused.
long long integerOf(const json& value, const std::string& key, long long low, long long high) {
    if (!value.is_number_integer()) fail(key, "expected an integer");
    const long long n = value.get<long long>();
    if (n < low || n > high) {
        fail(key, "expected a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return n;
}

bool boolOf(const json& value, const std::string& key) {
    if (!value.is_boolean()) fail(key, "expected true or false");
    return value.get<bool>();
}

std::uint32_t ipOf(const json& value, const std::string& key) {
    std::uint32_t ip = 0;
    // The number 0 may stand without quotes; another number goes on to textOf and fails there as
    // not a string.
    if (value.is_number_integer() && value.get<long long>() == 0) return 0;
    if (!parseIp(textOf(value, key), ip)) fail(key, "expected a dotted IPv4 address");
    return ip;
}

// Names match exactly, case included. A text that matches nothing ends in an error listing the
// table's names, such as "expected one of set-address, follow-up, never".
template <typename E, std::size_t N>
E enumOf(const json& value, const std::string& key, const std::array<NamedValue<E>, N>& names) {
    const std::string text = textOf(value, key);
    for (const auto& [name, e] : names) {
        if (text == name) return e;
    }
    std::string choices;
    for (const auto& [name, e] : names) choices += std::string(choices.empty() ? "" : ", ") + name;
    fail(key, "expected one of " + choices);
}

Junk junkOf(const json& value, const std::string& key) {
    return enumOf(value, key, kJunkNames);
}

std::vector<Junk> junkListOf(const json& value, const std::string& key) {
    if (!value.is_array()) fail(key, "expected a list");
    std::vector<Junk> list;
    for (const json& item : value) list.push_back(junkOf(item, key));
    return list;
}

bool isReplyField(const std::string& name) {
    return std::find(kReplyFieldNames.begin(), kReplyFieldNames.end(), name) !=
           kReplyFieldNames.end();
}

std::string fieldNameOf(const json& value, const std::string& key) {
    std::string name = textOf(value, key);
    if (!isReplyField(name)) fail(key, "\"" + name + "\" is not a reply field");
    return name;
}

// Checks that a repeated field's earlier value is of the field's kind.
void checkFieldValue(const std::string& field, const std::string& value, const std::string& key) {
    std::uint32_t ip;
    MacAddress mac;
    if (field == "ip" || field == "mask" || field == "gateway") {
        if (!parseIp(value, ip)) fail(key, "expected a dotted IPv4 address for " + field);
    } else if (field == "mac") {
        if (!parseMac(value, mac)) fail(key, "expected a MAC address for mac");
    } else if (field == "model" || field == "aux_code") {
        char* end = nullptr;
        const unsigned long n = std::strtoul(value.c_str(), &end, 10);
        // An empty text parses as 0 with end on its terminator, so it needs a test of its own.
        // "12x" stops at the x, and "-1" becomes a huge unsigned value above 255.
        if (value.empty() || *end != '\0' || n > 255) fail(key, "expected 0..255 for " + field);
    }
}

// Reads one key's value into a configuration; throws with the key named.
template <typename Config>
using Setter = std::function<void(const json& value, Config& config, const std::string& key)>;

template <typename Config, typename M>
Setter<Config> textField(M Config::*member) {
    return [member](const json& v, Config& c, const std::string& k) { c.*member = textOf(v, k); };
}

template <typename Config, typename M>
Setter<Config> integerField(M Config::*member, long long low, long long high) {
    return [=](const json& v, Config& c, const std::string& k) {
        // The range check runs before the cast, so 300 for model throws instead of being stored as
        // 44.
        c.*member = static_cast<M>(integerOf(v, k, low, high));
    };
}

template <typename Config>
Setter<Config> flagField(bool Config::*member) {
    return [member](const json& v, Config& c, const std::string& k) { c.*member = boolOf(v, k); };
}

template <typename Config>
Setter<Config> addressField(std::uint32_t Config::*member) {
    return [member](const json& v, Config& c, const std::string& k) { c.*member = ipOf(v, k); };
}

template <typename Config, typename E, std::size_t N>
Setter<Config> choiceField(E Config::*member, const std::array<NamedValue<E>, N>& names) {
    // The table is captured by reference and has to outlive the setter, as the name tables at
    // namespace scope do. A local table would dangle.
    return [member, &names](const json& v, Config& c, const std::string& k) {
        c.*member = enumOf(v, k, names);
    };
}

Setter<DeviceConfig> junkField(std::vector<Junk> DeviceConfig::*member) {
    return [member](const json& v, DeviceConfig& d, const std::string& k) {
        d.*member = junkListOf(v, k);
    };
}

// null clears the value; anything else goes to the setter.
template <typename M>
Setter<DeviceConfig> nullableField(std::optional<M> DeviceConfig::*member,
                                   Setter<DeviceConfig> set) {
    // Null has to be caught before the inner setter runs, because the text and integer readers
    // refuse it.
    return [member, set](const json& v, DeviceConfig& d, const std::string& k) {
        if (v.is_null()) {
            (d.*member).reset();
        } else {
            set(v, d, k);
        }
    };
}

void setMac(const json& v, DeviceConfig& d, const std::string& k) {
    if (!parseMac(textOf(v, k), d.mac)) fail(k, "expected a MAC address like 02:5A:00:00:00:01");
}

void setMagic(const json& v, DeviceConfig& d, const std::string& k) {
    const std::string text = textOf(v, k);
    // The size counts bytes, not characters: a letter outside ASCII takes two or more in UTF-8.
    // Exactly four are needed for the copy below to fill magic without running past its end.
    if (text.size() != 4) fail(k, "expected 4 characters");
    std::copy(text.begin(), text.end(), d.magic.begin());
}

void setOmitFields(const json& v, DeviceConfig& d, const std::string& k) {
    if (!v.is_array()) fail(k, "expected a list of field names");
    // Clearing first makes an entry's list replace the one copied from the defaults instead of
    // adding to it, so an empty list switches the default off.
    d.omitFields.clear();
    for (const json& item : v) d.omitFields.push_back(fieldNameOf(item, k));
}

void setUndefinedTagAfter(const json& v, DeviceConfig& d, const std::string& k) {
    const std::string name = textOf(v, k);
    if (name != "start" && !isReplyField(name)) fail(k, "expected \"start\" or a reply field");
    d.undefinedTagAfter = name;
}

void setRepeatedFields(const json& v, DeviceConfig& d, const std::string& k) {
    if (!v.is_object()) fail(k, "expected an object of field: earlier value");
    d.repeatedFields.clear();
    for (const auto& [field, value] : v.items()) {
        const std::string name = fieldNameOf(field, k);
        // A model can be given as 7 or as "7"; both are kept as text, which checkFieldValue tests
        // and writeField turns back into a number.
        const std::string text =
            value.is_number_integer() ? std::to_string(value.get<long long>()) : textOf(value, k);
        checkFieldValue(name, text, k);
        d.repeatedFields[name] = text;
    }
}

using D = DeviceConfig;

// The keys a device entry may hold. No two of them fill the same member, so the order in which an
// object's keys are applied doesn't matter. A key without nullableField refuses null:
// expect_password, once set in the defaults, can be changed for a device but not cleared.
const std::map<std::string, Setter<D>> kDeviceSetters = {
    {"mac", setMac},
    {"ip", addressField(&D::ip)},
    {"mask", addressField(&D::mask)},
    {"gateway", addressField(&D::gateway)},
    {"name", textField(&D::name)},
    {"model", integerField(&D::model, 0, 255)},
    {"aux_code", integerField(&D::auxCode, 0, 255)},
    {"aux_text", textField(&D::auxText)},
    {"password", textField(&D::password)},
    {"expect_password", textField(&D::expectPassword)},
    {"set_address", choiceField(&D::setAddressAnswer, kAnswerNames)},
    {"follow_up", choiceField(&D::followUpAnswer, kAnswerNames)},
    {"bad_status", integerField(&D::badStatus, 0, 255)},
    {"refuse_message", nullableField(&D::refuseMessage, textField(&D::refuseMessage))},
    {"apply_on", choiceField(&D::applyOn, kApplyOnNames)},
    {"set_address_delay_ms", integerField(&D::setAddressDelayMs, 0, 3600000)},
    {"follow_up_delay_ms", integerField(&D::followUpDelayMs, 0, 3600000)},
    {"web", choiceField(&D::web, kWebModeNames)},
    {"answer_discovery", flagField(&D::answerDiscovery)},
    {"reply_delay_ms", integerField(&D::replyDelayMs, 0, 3600000)},
    {"jitter_ms", integerField(&D::jitterMs, 0, 3600000)},
    {"duplicates", integerField(&D::duplicates, 0, 1000)},
    {"magic", setMagic},
    {"reply_type", integerField(&D::replyType, 0, 0xFFFF)},
    {"omit_fields", setOmitFields},
    {"undefined_tag_after", nullableField(&D::undefinedTagAfter, setUndefinedTagAfter)},
    {"undefined_tag", integerField(&D::undefinedTag, kLastDefinedTag + 1, 255)},
    {"repeated_fields", setRepeatedFields},
    {"pad_to", integerField(&D::padTo, 0, 65507)},
    {"pad_at_start", flagField(&D::padAtStart)},
    {"claim_payload_length",
     nullableField(&D::claimPayloadLength, integerField(&D::claimPayloadLength, 0, 0xFFFF))},
    {"junk_before", junkField(&D::junkBefore)},
    {"junk_after", junkField(&D::junkAfter)},
};

void setInterfaceAddresses(const json& value, RunConfig& run, const std::string& key) {
    if (!value.is_array()) fail(key, "expected a list of addresses");
    run.interfaceAddresses.clear();
    for (const json& item : value) {
        // Parsing is just the check here; the run keeps the text.
        std::uint32_t ip;
        const std::string text = textOf(item, key);
        if (!parseIp(text, ip)) fail(key, "expected dotted IPv4 addresses");
        run.interfaceAddresses.push_back(text);
    }
}

using R = RunConfig;

// Zero is refused for web_port, chatter_every_ms and chatter_batch, while the other numeric keys
// accept it.
const std::map<std::string, Setter<R>> kRunSetters = {
    {"interface_addresses", setInterfaceAddresses},
    {"burst_ms", integerField(&R::burstMs, 0, 3600000)},
    {"spacing_ms", integerField(&R::spacingMs, 0, 3600000)},
    {"seed", integerField(&R::seed, 0, 0xFFFFFFFFll)},
    {"web_port", integerField(&R::webPort, 1, 65535)},
    {"send_threads", integerField(&R::sendThreads, 0, 64)},
    {"send_rate", integerField(&R::sendRate, 0, 100000000)},
    {"flood_replies", integerField(&R::floodReplies, 0, 10000000)},
    {"chatter", choiceField(&R::chatter, kChatterNames)},
    {"chatter_every_ms", integerField(&R::chatterEveryMs, 1, 3600000)},
    {"drop_requests", integerField(&R::dropRequests, 0, 1000000)},
    {"chatter_batch", integerField(&R::chatterBatch, 1, 100000)},
};

}  // namespace

// The protocol's readers, so that the simulator takes the same spellings as zelkctl.
bool parseMac(const std::string& text, MacAddress& mac) {
    // The zelk:: prefix picks the protocol's one-argument reader over this function of the same
    // name. mac is written on success alone, so setMac can pass a field that already holds a
    // default.
    const std::optional<MacAddress> parsed = zelk::parseMac(text);
    if (parsed) mac = *parsed;
    return parsed.has_value();
}

bool parseIp(const std::string& text, std::uint32_t& networkOrder) {
    const std::optional<std::uint32_t> parsed = parseIpv4(text);
    if (parsed) networkOrder = *parsed;
    return parsed.has_value();
}

// Keys set before a bad one stay set when it throws. A caller that needs all or nothing must work
// on a copy, as devicesFromJson does.
void applyDeviceJson(const json& object, DeviceConfig& device) {
    if (!object.is_object()) throw std::invalid_argument("a device must be a JSON object");
    for (const auto& [key, value] : object.items()) {
        const auto setter = kDeviceSetters.find(key);
        if (setter == kDeviceSetters.end()) fail(key, "unknown device key");
        setter->second(value, device, key);
    }
}

std::vector<DeviceConfig> generateDevices(const GeneratedDevices& plan,
                                          const DeviceConfig& defaults) {
    std::vector<DeviceConfig> devices;
    // A negative count would become a huge size when cast, so it is raised to 0; the loop then
    // doesn't run and the list is empty.
    devices.reserve(static_cast<std::size_t>(std::max(plan.count, 0)));
    const std::uint32_t firstIp = ntohl(plan.firstIp);
    for (int i = 0; i < plan.count; ++i) {
        DeviceConfig d = defaults;
        const std::uint32_t n = static_cast<std::uint32_t>(i) + 1;
        std::uint64_t mac = 0;
        // The six bytes become one number with the first byte highest, so a carry moves up:
        // 02:5A:00:00:00:01 plus 255 gives 02:5A:00:00:01:00. The loop after it writes the bytes
        // back from last to first.
        for (std::uint8_t byte : plan.firstMac) mac = mac << 8 | byte;
        mac += static_cast<std::uint64_t>(i);
        for (int k = 5; k >= 0; --k, mac >>= 8) d.mac[static_cast<std::size_t>(k)] = mac & 0xFF;
        d.name = plan.namePrefix + std::to_string(n);
        d.model = static_cast<std::uint8_t>(1 + i % 16);
        d.password = plan.password;
        // With a count of 5 and 2 unaddressed, i from 0 to 2 gets an address and 3 and 4 get none.
        // If unaddressed reaches count, no device has one.
        if (i < plan.count - plan.unaddressed) {
            d.ip = htonl(firstIp + static_cast<std::uint32_t>(i));
            d.mask = plan.mask;
            d.gateway = plan.gateway;
        } else {
            d.ip = d.mask = d.gateway = 0;
        }
        devices.push_back(std::move(d));
    }
    return devices;
}

void applyRunJson(const json& root, RunConfig& run) {
    if (!root.is_object()) throw std::invalid_argument("the configuration must be a JSON object");
    for (const auto& [key, value] : root.items()) {
        // These keys hold device settings; without the skip they would be refused as unknown.
        if (key == "defaults" || key == "devices") continue;
        const auto setter = kRunSetters.find(key);
        if (setter == kRunSetters.end()) fail(key, "unknown key");
        setter->second(value, run, key);
    }
}

std::vector<DeviceConfig> devicesFromJson(const json& root, const DeviceConfig& defaults) {
    std::vector<DeviceConfig> devices;
    // A missing list is no error and gives no devices.
    if (!root.is_object() || !root.contains("devices")) return devices;
    const json& list = root.at("devices");
    if (!list.is_array()) fail("devices", "expected a list of devices");
    for (std::size_t i = 0; i < list.size(); ++i) {
        DeviceConfig d = defaults;
        try {
            applyDeviceJson(list[i], d);
        } catch (const std::invalid_argument& e) {
            // The entry's place is counted from 1, so an error in the second entry starts with
            // "device 2" and then names the key.
            throw std::invalid_argument("device " + std::to_string(i + 1) + ": " + e.what());
        }
        // The entry itself is asked, not the finished d, because a mac in the defaults would
        // otherwise pass to several devices, and requests find their device by MAC.
        if (!list[i].contains("mac")) {
            throw std::invalid_argument("device " + std::to_string(i + 1) + ": \"mac\" is missing");
        }
        devices.push_back(std::move(d));
    }
    return devices;
}

}  // namespace zelk::devsim
