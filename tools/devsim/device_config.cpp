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

[[noreturn]] void fail(const std::string& key, const std::string& what) {
    throw std::invalid_argument("\"" + key + "\": " + what);
}

std::string textOf(const json& value, const std::string& key) {
    if (!value.is_string()) fail(key, "expected a string");
    return value.get<std::string>();
}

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
    if (value.is_number_integer() && value.get<long long>() == 0) return 0;
    if (!parseIp(textOf(value, key), ip)) fail(key, "expected a dotted IPv4 address");
    return ip;
}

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

Answer answerOf(const json& value, const std::string& key) {
    return enumOf(value, key, kAnswerNames);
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
        if (value.empty() || *end != '\0' || n > 255) fail(key, "expected 0..255 for " + field);
    }
}

using Setter = std::function<void(const json&, DeviceConfig&, const std::string&)>;

const std::map<std::string, Setter>& deviceSetters() {
    static const std::map<std::string, Setter> setters = {
        {"mac",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             if (!parseMac(textOf(v, k), d.mac)) fail(k, "expected a MAC address like 02:5A:00:00:00:01");
         }},
        {"ip", [](const json& v, DeviceConfig& d, const std::string& k) { d.ip = ipOf(v, k); }},
        {"mask", [](const json& v, DeviceConfig& d, const std::string& k) { d.mask = ipOf(v, k); }},
        {"gateway",
         [](const json& v, DeviceConfig& d, const std::string& k) { d.gateway = ipOf(v, k); }},
        {"name", [](const json& v, DeviceConfig& d, const std::string& k) { d.name = textOf(v, k); }},
        {"model",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.model = static_cast<std::uint8_t>(integerOf(v, k, 0, 255));
         }},
        {"aux_code",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.auxCode = static_cast<std::uint8_t>(integerOf(v, k, 0, 255));
         }},
        {"aux_text",
         [](const json& v, DeviceConfig& d, const std::string& k) { d.auxText = textOf(v, k); }},
        {"password",
         [](const json& v, DeviceConfig& d, const std::string& k) { d.password = textOf(v, k); }},
        {"expect_password",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.expectPassword = textOf(v, k);
         }},
        {"set_address",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.setAddressAnswer = answerOf(v, k);
         }},
        {"follow_up",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.followUpAnswer = answerOf(v, k);
         }},
        {"bad_status",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.badStatus = static_cast<std::uint8_t>(integerOf(v, k, 0, 255));
         }},
        {"refuse_message",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             if (v.is_null()) {
                 d.refuseMessage.reset();
             } else {
                 d.refuseMessage = textOf(v, k);
             }
         }},
        {"apply_on",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.applyOn = enumOf(v, k, kApplyOnNames);
         }},
        {"set_address_delay_ms",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.setAddressDelayMs = static_cast<int>(integerOf(v, k, 0, 3600000));
         }},
        {"follow_up_delay_ms",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.followUpDelayMs = static_cast<int>(integerOf(v, k, 0, 3600000));
         }},
        {"web",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.web = enumOf(v, k, kWebModeNames);
         }},
        {"answer_discovery",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.answerDiscovery = boolOf(v, k);
         }},
        {"reply_delay_ms",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.replyDelayMs = static_cast<int>(integerOf(v, k, 0, 3600000));
         }},
        {"jitter_ms",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.jitterMs = static_cast<int>(integerOf(v, k, 0, 3600000));
         }},
        {"duplicates",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.duplicates = static_cast<int>(integerOf(v, k, 0, 1000));
         }},
        {"magic",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             const std::string text = textOf(v, k);
             if (text.size() != 4) fail(k, "expected 4 characters");
             std::copy(text.begin(), text.end(), d.magic.begin());
         }},
        {"reply_type",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.replyType = static_cast<std::uint16_t>(integerOf(v, k, 0, 0xFFFF));
         }},
        {"omit_fields",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             if (!v.is_array()) fail(k, "expected a list of field names");
             d.omitFields.clear();
             for (const json& item : v) d.omitFields.push_back(fieldNameOf(item, k));
         }},
        {"undefined_tag_after",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             if (v.is_null()) {
                 d.undefinedTagAfter.reset();
                 return;
             }
             const std::string name = textOf(v, k);
             if (name != "start" && !isReplyField(name)) fail(k, "expected \"start\" or a reply field");
             d.undefinedTagAfter = name;
         }},
        {"undefined_tag",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.undefinedTag = static_cast<std::uint8_t>(integerOf(v, k, kLastDefinedTag + 1, 255));
         }},
        {"repeated_fields",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             if (!v.is_object()) fail(k, "expected an object of field: earlier value");
             d.repeatedFields.clear();
             for (const auto& [field, value] : v.items()) {
                 const std::string name = fieldNameOf(field, k);
                 const std::string text =
                     value.is_number_integer() ? std::to_string(value.get<long long>()) : textOf(value, k);
                 checkFieldValue(name, text, k);
                 d.repeatedFields[name] = text;
             }
         }},
        {"pad_to",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.padTo = static_cast<std::size_t>(integerOf(v, k, 0, 65507));
         }},
        {"pad_at_start",
         [](const json& v, DeviceConfig& d, const std::string& k) { d.padAtStart = boolOf(v, k); }},
        {"claim_payload_length",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             if (v.is_null()) {
                 d.claimPayloadLength.reset();
             } else {
                 d.claimPayloadLength = static_cast<std::uint16_t>(integerOf(v, k, 0, 0xFFFF));
             }
         }},
        {"junk_before",
         [](const json& v, DeviceConfig& d, const std::string& k) {
             d.junkBefore = junkListOf(v, k);
         }},
        {"junk_after",
         [](const json& v, DeviceConfig& d, const std::string& k) { d.junkAfter = junkListOf(v, k); }},
    };
    return setters;
}

}  // namespace

// The protocol's readers, so that the simulator takes the same spellings as zelkctl.
bool parseMac(const std::string& text, MacAddress& mac) {
    const std::optional<MacAddress> parsed = zelk::parseMac(text);
    if (parsed) mac = *parsed;
    return parsed.has_value();
}

bool parseIp(const std::string& text, std::uint32_t& networkOrder) {
    const std::optional<std::uint32_t> parsed = parseIpv4(text);
    if (parsed) networkOrder = *parsed;
    return parsed.has_value();
}

void applyDeviceJson(const json& object, DeviceConfig& device) {
    if (!object.is_object()) throw std::invalid_argument("a device must be a JSON object");
    const auto& setters = deviceSetters();
    for (const auto& [key, value] : object.items()) {
        const auto setter = setters.find(key);
        if (setter == setters.end()) fail(key, "unknown device key");
        setter->second(value, device, key);
    }
}

std::vector<DeviceConfig> generateDevices(const GeneratedDevices& plan,
                                          const DeviceConfig& defaults) {
    std::vector<DeviceConfig> devices;
    devices.reserve(static_cast<std::size_t>(std::max(plan.count, 0)));
    const std::uint32_t firstIp = ntohl(plan.firstIp);
    for (int i = 0; i < plan.count; ++i) {
        DeviceConfig d = defaults;
        const std::uint32_t n = static_cast<std::uint32_t>(i) + 1;
        std::uint64_t mac = 0;
        for (std::uint8_t byte : plan.firstMac) mac = mac << 8 | byte;
        mac += static_cast<std::uint64_t>(i);
        for (int k = 5; k >= 0; --k, mac >>= 8) d.mac[static_cast<std::size_t>(k)] = mac & 0xFF;
        d.name = plan.namePrefix + std::to_string(n);
        d.model = static_cast<std::uint8_t>(1 + i % 16);
        d.password = plan.password;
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
        if (key == "defaults" || key == "devices") continue;
        if (key == "interface_addresses") {
            if (!value.is_array()) fail(key, "expected a list of addresses");
            run.interfaceAddresses.clear();
            for (const json& item : value) {
                std::uint32_t ip;
                const std::string text = textOf(item, key);
                if (!parseIp(text, ip)) fail(key, "expected dotted IPv4 addresses");
                run.interfaceAddresses.push_back(text);
            }
        } else if (key == "burst_ms") {
            run.burstMs = static_cast<int>(integerOf(value, key, 0, 3600000));
        } else if (key == "spacing_ms") {
            run.spacingMs = static_cast<int>(integerOf(value, key, 0, 3600000));
        } else if (key == "seed") {
            run.seed = static_cast<std::uint32_t>(integerOf(value, key, 0, 0xFFFFFFFFll));
        } else if (key == "web_port") {
            run.webPort = static_cast<std::uint16_t>(integerOf(value, key, 1, 65535));
        } else if (key == "send_threads") {
            run.sendThreads = static_cast<int>(integerOf(value, key, 0, 64));
        } else if (key == "send_rate") {
            run.sendRate = static_cast<int>(integerOf(value, key, 0, 100000000));
        } else if (key == "flood_replies") {
            run.floodReplies = static_cast<int>(integerOf(value, key, 0, 10000000));
        } else if (key == "chatter") {
            run.chatter = enumOf(value, key, kChatterNames);
        } else if (key == "chatter_every_ms") {
            run.chatterEveryMs = static_cast<int>(integerOf(value, key, 1, 3600000));
        } else if (key == "drop_requests") {
            run.dropRequests = static_cast<int>(integerOf(value, key, 0, 1000000));
        } else if (key == "chatter_batch") {
            run.chatterBatch = static_cast<int>(integerOf(value, key, 1, 100000));
        } else {
            fail(key, "unknown key");
        }
    }
}

std::vector<DeviceConfig> devicesFromJson(const json& root, const DeviceConfig& defaults) {
    std::vector<DeviceConfig> devices;
    if (!root.is_object() || !root.contains("devices")) return devices;
    const json& list = root.at("devices");
    if (!list.is_array()) fail("devices", "expected a list of devices");
    for (std::size_t i = 0; i < list.size(); ++i) {
        DeviceConfig d = defaults;
        try {
            applyDeviceJson(list[i], d);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("device " + std::to_string(i + 1) + ": " + e.what());
        }
        if (!list[i].contains("mac")) {
            throw std::invalid_argument("device " + std::to_string(i + 1) + ": \"mac\" is missing");
        }
        devices.push_back(std::move(d));
    }
    return devices;
}

}  // namespace zelk::devsim
