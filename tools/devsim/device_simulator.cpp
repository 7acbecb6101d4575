/*
 * Answers datagrams sent to simulated devices without touching a socket: a datagram goes into
 * handle, and the result holds the log line, the replies with the time to send them, and the
 * address changes made. handle checks the header and passes the payload to the handler for its
 * message type. Discovery builds replies from the devices' current configurations. An address
 * request is judged first, then may change the device at once or leave a pending change that an
 * accepted follow-up applies. Device state and the random generator live on between calls, so the
 * answers depend on the order of the datagrams.
 */
#include "devsim/device_simulator.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "protocol/reply_writer.h"

namespace zelk::devsim {
namespace {

constexpr std::array<std::uint8_t, 4> kWrongMagic = {'Z', 'E', 'L', 'k'};
constexpr std::uint16_t kUnknownType = 0x0102;

const char* toText(Verdict v) {
    return nameOf(kAnswerNames, v);
}

// Normal is settled here by the password, while the other modes pass through whatever the password
// was. What comes out is therefore never Normal.
Verdict verdictFor(Answer answer, bool passwordMatches) {
    if (answer != Answer::Normal) return answer;
    return passwordMatches ? Verdict::Accept : Verdict::Refuse;
}

const char* typeName(std::uint16_t type) {
    switch (static_cast<MessageType>(type)) {
        case MessageType::DiscoveryRequest:
            return "DiscoveryRequest";
        case MessageType::DiscoveryReply:
            return "DiscoveryReply";
        case MessageType::SetAddressRequest:
            return "SetAddressRequest";
        case MessageType::SetAddressReply:
            return "SetAddressReply";
        case MessageType::FollowUpRequest:
            return "FollowUpRequest";
        case MessageType::FollowUpReply:
            return "FollowUpReply";
    }
    return nullptr;
}

// A type without a name is shown in hexadecimal, so 0x0102 is logged as type=0x0102.
std::string typeText(std::uint16_t type) {
    if (const char* name = typeName(type)) return name;
    char text[16];
    std::snprintf(text, sizeof text, "type=0x%04X", type);
    return text;
}

const char* junkName(Junk junk) {
    return nameOf(kJunkNames, junk);
}

// Writes one reply field by name with the given value text (already checked when read).
void writeField(ReplyWriter& w, const std::string& field, const DeviceConfig& d,
                const std::string* valueText) {
    std::uint32_t ip = 0;
    MacAddress mac{};
    // A null valueText asks for the device's own value. A repeated value was held to 0..255 by
    // checkFieldValue, so the cast loses nothing.
    const auto number = [&](std::uint8_t own) {
        return valueText ? static_cast<std::uint8_t>(std::stoul(*valueText)) : own;
    };
    const auto address = [&](std::uint32_t own) {
        if (!valueText) return own;
        parseIp(*valueText, ip);
        return ip;
    };
    if (field == "mac") {
        if (valueText) parseMac(*valueText, mac);
        w.mac(valueText ? mac : d.mac);
    } else if (field == "ip") {
        w.ip(address(d.ip));
    } else if (field == "mask") {
        w.mask(address(d.mask));
    } else if (field == "gateway") {
        w.gateway(address(d.gateway));
    } else if (field == "name") {
        w.name(valueText ? *valueText : d.name);
    } else if (field == "model") {
        w.model(number(d.model));
    } else if (field == "aux_code") {
        w.auxCode(number(d.auxCode));
    } else if (field == "aux_text") {
        w.auxText(valueText ? *valueText : d.auxText);
    }
}

// NoStatus yields a reply with the MAC alone. Silent would do the same, so the callers return
// before they get here with it.
std::vector<std::uint8_t> statusReply(MessageType type, const DeviceConfig& d, Verdict verdict) {
    ReplyWriter w(type);
    w.mac(d.mac);
    switch (verdict) {
        case Verdict::Accept:
            w.status(0);
            break;
        case Verdict::Refuse:
            w.status(0xFF);
            if (d.refuseMessage) w.message(*d.refuseMessage);
            break;
        case Verdict::BadStatus:
            w.status(d.badStatus);
            break;
        case Verdict::NoStatus:
        case Verdict::Silent:
        case Verdict::Normal:  // decided before a reply is made
            break;
    }
    return w.bytes();
}

// A junk datagram sent beside the device's reply.
std::vector<std::uint8_t> junkBytes(Junk junk, const std::vector<std::uint8_t>& reply,
                                    const DeviceConfig& d) {
    std::vector<std::uint8_t> bytes;
    // The magic fills the first four bytes and the message type the next two, high byte first. For
    // the two reply-shaped kinds the rest stays a copy of the reply, with its padding and
    // omissions.
    switch (junk) {
        case Junk::WrongMagic:
            bytes = reply;
            std::copy(kWrongMagic.begin(), kWrongMagic.end(), bytes.begin());
            break;
        case Junk::UnknownType:
            bytes = reply;
            bytes[4] = kUnknownType >> 8;
            bytes[5] = kUnknownType & 0xFF;
            break;
        case Junk::DiscoveryRequest:
            bytes.resize(kHeaderSize + 6);
            writeDiscoveryRequest(bytes, kAllDevicesMac);
            break;
        case Junk::SetAddressReply:
            // Accept gives status 0 here even for a device set to refuse, since no request is
            // behind this reply.
            bytes = statusReply(MessageType::SetAddressReply, d, Verdict::Accept);
            break;
        case Junk::FollowUpReply:
            bytes = statusReply(MessageType::FollowUpReply, d, Verdict::Accept);
            break;
        case Junk::Empty:
            break;
    }
    return bytes;
}

// Logs how a received password compares, never the password itself; true when it is the
// device's own.
bool logPasswordCheck(std::string_view password, const DeviceConfig& d, std::string& line) {
    // Both comparisons cover the full length, NUL bytes included. expectPassword affects the log
    // line alone; the answer rests on password.
    const bool matches = password == d.password;
    line += std::string(" password-match=") + (matches ? "yes" : "no");
    if (d.expectPassword) {
        line += std::string(" password-expected=") + (password == *d.expectPassword ? "yes" : "no");
    }
    return matches;
}

}  // namespace

std::string formatEndpoint(const Endpoint& endpoint) {
    return ipv4String(endpoint.ip) + ":" + std::to_string(endpoint.port);
}

// maskFrom is included and maskTo is not, so equal bounds mask nothing. A masked byte still takes
// two characters, which keeps offsets countable: in a masked dump, byte 10 starts at character 20.
std::string hexMasked(std::span<const std::uint8_t> bytes, std::size_t maskFrom,
                      std::size_t maskTo) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i >= maskFrom && i < maskTo) {
            text += "**";
        } else {
            text += kHex[bytes[i] >> 4];
            text += kHex[bytes[i] & 0x0F];
        }
    }
    return text;
}

// The seed is read from m_run, so m_run has to be initialised before m_random, which follows their
// order in the class. Later changes go to the copies in m_devices, and m_run.devices keeps the
// starting configuration.
DeviceSimulator::DeviceSimulator(RunConfig run) : m_run(std::move(run)), m_random(m_run.seed) {
    m_devices.reserve(m_run.devices.size());
    for (const DeviceConfig& d : m_run.devices) m_devices.push_back({d, std::nullopt});
}

// When two devices share a MAC the first one wins, so address requests don't reach the second,
// though handleDiscovery can answer for both.
std::optional<std::size_t> DeviceSimulator::findDevice(const MacAddress& mac) const {
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].config.mac == mac) return i;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> DeviceSimulator::discoveryReply(const DeviceState& device) const {
    const DeviceConfig& d = device.config;
    ReplyWriter w(d.replyType);
    w.magic(d.magic);
    const auto undefinedTagHere = [&](const std::string& after) {
        // An unset undefinedTagAfter equals no name, so nothing is written then. Otherwise the tag
        // goes out followed by a zero byte.
        if (d.undefinedTagAfter == after) w.raw({d.undefinedTag, 0});
    };
    undefinedTagHere("start");
    // Earlier copies go before the whole normal set, in the map's alphabetical order. A field that
    // is also omitted is then present as its earlier copy alone.
    for (const auto& [field, earlier] : d.repeatedFields) writeField(w, field, d, &earlier);
    for (const char* field : kReplyFieldNames) {
        if (std::find(d.omitFields.begin(), d.omitFields.end(), field) == d.omitFields.end()) {
            writeField(w, field, d, nullptr);
        }
        // Called for omitted fields too, so the tag keeps its place even when the field before it
        // is left out.
        undefinedTagHere(field);
    }
    std::vector<std::uint8_t> bytes = w.bytes();
    // Padding can only enlarge: a reply of padTo bytes or more stays as it is. A filler is a
    // single byte, so a 60-byte reply with padTo 100 gets 40 of them.
    if (d.padTo > bytes.size()) {
        const std::size_t fillers = d.padTo - bytes.size();
        const auto at = d.padAtStart ? bytes.begin() + kHeaderSize : bytes.end();
        bytes.insert(at, fillers, static_cast<std::uint8_t>(FieldTag::Filler));
        // The length field must cover the fillers as well, or it would end the payload too early.
        // It holds 16 bits, high byte first.
        const std::size_t payload = std::min<std::size_t>(bytes.size() - kHeaderSize, 0xFFFF);
        bytes[6] = static_cast<std::uint8_t>(payload >> 8);
        bytes[7] = static_cast<std::uint8_t>(payload & 0xFF);
    }
    // Comes last so that the claim wins over the length set for padding. The datagram's real size
    // doesn't change: a claim of 300 just writes the bytes 01 2C.
    if (d.claimPayloadLength) {
        bytes[6] = static_cast<std::uint8_t>(*d.claimPayloadLength >> 8);
        bytes[7] = static_cast<std::uint8_t>(*d.claimPayloadLength & 0xFF);
    }
    return bytes;
}

std::vector<std::uint8_t> DeviceSimulator::freshReply(std::uint32_t n) {
    const MacAddress mac = {0x02,
                            0x5B,
                            static_cast<std::uint8_t>(n >> 24),
                            static_cast<std::uint8_t>(n >> 16),
                            static_cast<std::uint8_t>(n >> 8),
                            static_cast<std::uint8_t>(n)};
    const std::uint32_t ip = htonl(0x7F400000u | (n & 0x003FFFFFu));
    return ReplyWriter(MessageType::DiscoveryReply)
        .mac(mac)
        .ip(ip)
        .mask(htonl(0xFF000000u))
        .gateway(htonl(0x7F000001u))
        .name("Fresh " + std::to_string(n))
        .model(static_cast<std::uint8_t>(1 + n % 16))
        .bytes();
}

HandleResult DeviceSimulator::handle(std::span<const std::uint8_t> datagram, const Endpoint& from) {
    HandleResult result;
    result.logLine = "recv " + formatEndpoint(from) + " ";
    std::size_t maskFrom = 0, maskTo = 0;
    PacketHeader header;
    if (!readHeader(datagram, header)) {
        result.logLine += "malformed reason=short";
    } else if (!hasMagic(datagram)) {
        result.logLine += "malformed reason=magic";
    } else {
        const std::uint16_t type = header.messageType;
        const std::size_t received = datagram.size() - kHeaderSize;
        // The password starts right after the fixed part; whatever follows it in a
        // malformed request may be password too, so all of it is masked.
        if (const std::size_t offset = passwordOffset(type)) {
            maskFrom = kHeaderSize + offset;
            maskTo = datagram.size();
        }
        result.logLine += typeText(type);
        // Has to come before subspan, which needs the claimed length to lie inside the datagram.
        // Bytes beyond the claimed payload don't reach the handlers but are still logged.
        if (header.payloadLength > received) {
            result.logLine +=
                " malformed reason=overrun payload-length=" + std::to_string(header.payloadLength);
        } else {
            const auto payload = datagram.subspan(kHeaderSize, header.payloadLength);
            std::optional<std::uint8_t> passwordLength;
            switch (static_cast<MessageType>(type)) {
                case MessageType::DiscoveryRequest:
                    handleDiscovery(payload, from, result);
                    break;
                case MessageType::SetAddressRequest:
                    passwordLength = handleSetAddress(payload, from, result);
                    break;
                case MessageType::FollowUpRequest:
                    passwordLength = handleFollowUp(payload, from, result);
                    break;
                default:
                    result.logLine += " ignored";
                    break;
            }
            // A known password length narrows the mask to the password, so the bytes after it show
            // in the log. The minimum keeps the end inside the datagram when that length overruns
            // it; with no length the mask runs to the end.
            if (passwordLength) maskTo = std::min(maskTo, maskFrom + *passwordLength);
        }
    }
    result.logLine += " length=" + std::to_string(datagram.size()) +
                      " bytes=" + hexMasked(datagram, maskFrom, maskTo);
    return result;
}

void DeviceSimulator::handleDiscovery(std::span<const std::uint8_t> payload, const Endpoint& from,
                                      HandleResult& result) {
    DiscoveryRequestFields request;
    if (readDiscoveryRequest(payload, request) != RequestProblem::None) {
        result.logLine += " malformed reason=short-payload";
        return;
    }
    const MacAddress& target = request.target;
    // Set before the drop check, so the result marks a discovery request even when it goes
    // unanswered.
    result.discoveryRequest = true;
    result.logLine += " mac=" + macString(target);
    // With dropRequests at 2 the first two well-formed requests are dropped and the third is
    // handled, whichever device they ask for.
    if (m_requestsDropped < m_run.dropRequests) {
        ++m_requestsDropped;
        result.logLine += " dropped";
        return;
    }
    // Collected before queuing, because the burst window is divided by the number of devices that
    // answer.
    std::vector<std::size_t> answering;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        const DeviceConfig& d = m_devices[i].config;
        if (d.answerDiscovery && (target == kAllDevicesMac || target == d.mac))
            answering.push_back(i);
    }
    result.logLine += " devices=" + std::to_string(answering.size());

    const std::int64_t count = static_cast<std::int64_t>(answering.size());
    for (std::int64_t k = 0; k < count; ++k) {
        const DeviceState& device = m_devices[answering[static_cast<std::size_t>(k)]];
        queueReply(device, replyTimeUs(device.config, k, count), from, result);
    }
}

std::int64_t DeviceSimulator::replyTimeUs(const DeviceConfig& d, std::int64_t k,
                                          std::int64_t count) {
    // The result is in microseconds. With a 20 ms delay, 5 ms spacing, a 100 ms burst and 4
    // replies, k = 2 gives 20000 + 10000 + 50000 = 80000 before jitter.
    std::int64_t at = std::int64_t{d.replyDelayMs} * 1000 + k * m_run.spacingMs * 1000;
    // count is above 0 here because the caller's k stays below it. The last of 4 replies gets
    // 75000 of a 100000 window, one step before its end.
    if (m_run.burstMs > 0) at += k * m_run.burstMs * 1000 / count;
    if (d.jitterMs > 0) {
        at += std::uniform_int_distribution<std::int64_t>(
            0, std::int64_t{d.jitterMs} * 1000)(m_random);
    }
    return at;
}

void DeviceSimulator::queueReply(const DeviceState& device, std::int64_t at, const Endpoint& to,
                                 HandleResult& result) const {
    const DeviceConfig& d = device.config;
    const std::string mac = macString(d.mac);
    // Built once, so duplicates and reply-shaped junk start from the same bytes. The datagrams
    // queued here share one time, and their place in sends is what puts junkBefore ahead of the
    // reply.
    const std::vector<std::uint8_t> reply = discoveryReply(device);
    const auto sendJunk = [&](Junk junk) {
        result.sends.push_back({at, to, junkBytes(junk, reply, d),
                                std::string("junk=") + junkName(junk) + " device=" + mac});
    };
    for (Junk junk : d.junkBefore) sendJunk(junk);
    // Copy 0 is the reply itself, so duplicates = 2 queues three datagrams.
    for (int copy = 0; copy <= d.duplicates; ++copy) {
        result.sends.push_back({at, to, reply,
                                typeText(d.replyType) + " device=" + mac +
                                    (copy ? " duplicate=" + std::to_string(copy) : "")});
    }
    for (Junk junk : d.junkAfter) sendJunk(junk);
}

// The answer argument selects which of the two configured modes applies. An empty result means no
// reply and no change. The callers rule out a short payload first, since the MAC must be readable
// here.
std::optional<DeviceSimulator::AddressVerdict> DeviceSimulator::judgeAddressRequest(
    const AddressRequestFields& request, RequestProblem problem, Answer DeviceConfig::*answer,
    HandleResult& result) const {
    if (problem == RequestProblem::PasswordOverrun) {
        result.logLine += " malformed reason=password-overrun";
        return std::nullopt;
    }
    const auto index = findDevice(request.mac);
    if (!index) {
        result.logLine += " device=unknown";
        return std::nullopt;
    }
    const DeviceConfig& d = m_devices[*index].config;
    const bool matches = logPasswordCheck(request.password, d, result.logLine);
    const Verdict verdict = verdictFor(d.*answer, matches);
    result.logLine += std::string(" answer=") + toText(verdict);
    return AddressVerdict{*index, verdict};
}

std::optional<std::uint8_t> DeviceSimulator::handleSetAddress(std::span<const std::uint8_t> payload,
                                                              const Endpoint& from,
                                                              HandleResult& result) {
    AddressRequestFields request;
    const RequestProblem problem = readSetAddressRequest(payload, request);
    if (problem == RequestProblem::ShortPayload) {
        result.logLine += " malformed reason=short-payload";
        return std::nullopt;
    }
    result.logLine += " mac=" + macString(request.mac) + " ip=" + ipv4String(request.ip) +
                      " mask=" + ipv4String(request.mask) + " gw=" + ipv4String(request.gateway) +
                      " password-length=" + std::to_string(request.passwordLength);
    const auto judged =
        judgeAddressRequest(request, problem, &DeviceConfig::setAddressAnswer, result);
    // The length is returned on the paths past the short-payload check, because handle needs it to
    // mask the password in the log.
    if (!judged) return request.passwordLength;
    const auto [index, verdict] = *judged;
    DeviceState& device = m_devices[index];
    const DeviceConfig& d = device.config;
    // Tested before the branch for a device without an address, so Never holds for that one too.
    // The reply still reports acceptance.
    if (verdict == Verdict::Accept && d.applyOn == ApplyOn::Never) {
        result.logLine += " change=ignored";
    } else if (verdict == Verdict::Accept) {
        if (d.ip == 0 || d.applyOn == ApplyOn::SetAddress) {
            // An older pending change must go, or a later follow-up would put it over the address
            // set here.
            device.pending.reset();
            applyChange(index, request.ip, request.mask, request.gateway, result);
        } else {
            device.pending = DeviceState::Pending{request.ip, request.mask, request.gateway};
            result.logLine += " change=pending";
        }
    }
    if (verdict == Verdict::Silent) return request.passwordLength;
    result.sends.push_back(
        {std::int64_t{d.setAddressDelayMs} * 1000, from,
         statusReply(MessageType::SetAddressReply, d, verdict),
         std::string("SetAddressReply device=") + macString(d.mac) + " answer=" + toText(verdict)});
    return request.passwordLength;
}

std::optional<std::uint8_t> DeviceSimulator::handleFollowUp(std::span<const std::uint8_t> payload,
                                                            const Endpoint& from,
                                                            HandleResult& result) {
    AddressRequestFields request;
    const RequestProblem problem = readFollowUpRequest(payload, request);
    if (problem == RequestProblem::ShortPayload) {
        result.logLine += " malformed reason=short-payload";
        return std::nullopt;
    }
    result.logLine += " mac=" + macString(request.mac) +
                      " password-length=" + std::to_string(request.passwordLength);
    const auto judged =
        judgeAddressRequest(request, problem, &DeviceConfig::followUpAnswer, result);
    if (!judged) return request.passwordLength;
    const auto [index, verdict] = *judged;
    DeviceState& device = m_devices[index];
    const DeviceConfig& d = device.config;
    // The settings come from the pending change, not from this request. A refused follow-up leaves
    // it waiting for another try, and an accepted one with nothing pending is answered without
    // changing the device.
    if (verdict == Verdict::Accept && device.pending) {
        const DeviceState::Pending change = *device.pending;
        device.pending.reset();
        applyChange(index, change.ip, change.mask, change.gateway, result);
    }
    if (verdict == Verdict::Silent) return request.passwordLength;
    result.sends.push_back(
        {std::int64_t{d.followUpDelayMs} * 1000, from,
         statusReply(MessageType::FollowUpReply, d, verdict),
         std::string("FollowUpReply device=") + macString(d.mac) + " answer=" + toText(verdict)});
    return request.passwordLength;
}

void DeviceSimulator::applyChange(std::size_t index, std::uint32_t ip, std::uint32_t mask,
                                  std::uint32_t gateway, HandleResult& result) {
    DeviceConfig& d = m_devices[index].config;
    // The old address has to be recorded before it is overwritten. The writes below go to the live
    // configuration, so later discovery replies carry the new settings.
    result.changes.push_back({index, d.ip, ip});
    d.ip = ip;
    d.mask = mask;
    d.gateway = gateway;
    result.logLine += " change=applied";
}

}  // namespace zelk::devsim
