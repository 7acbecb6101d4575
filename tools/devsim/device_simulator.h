// The devices' behaviour without sockets: one received datagram in, the log line, the
// datagrams to send (each with its delay) and the address changes out. The runtime owns
// the sockets and the clock; the fuzz target and the unit tests drive this directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "devsim/device_config.h"

namespace zelk::devsim {

struct Endpoint {
    std::uint32_t ip = 0;    // network order
    std::uint16_t port = 0;  // host order
};
std::string formatEndpoint(const Endpoint& endpoint);

struct OutgoingDatagram {
    std::int64_t delayUs = 0;  // after the request was received
    Endpoint to;
    std::vector<std::uint8_t> bytes;
    std::string description;  // "DiscoveryReply device=02:5A:00:00:00:01", for the log
};

struct AddressChange {
    std::size_t device = 0;  // index into devices()
    std::uint32_t oldIp = 0;
    std::uint32_t newIp = 0;
};

struct HandleResult {
    std::string logLine;            // "recv ..." without a line end
    bool discoveryRequest = false;  // a well-formed DiscoveryRequest, answered or not
    std::vector<OutgoingDatagram> sends;
    std::vector<AddressChange> changes;
};

struct DeviceState {
    DeviceConfig config;  // ip, mask and gateway are the current ones
    struct Pending {
        std::uint32_t ip, mask, gateway;
    };
    std::optional<Pending> pending;  // accepted, waiting for the follow-up
};

// How a device answers one address request: any Answer but Normal, which is decided by
// the password.
using Verdict = Answer;

class DeviceSimulator {
  public:
    explicit DeviceSimulator(RunConfig run);

    // datagram: the bytes received (its full length: the runtime receives up to 64 KiB).
    HandleResult handle(std::span<const std::uint8_t> datagram, const Endpoint& from);

    const std::vector<DeviceState>& devices() const { return m_devices; }
    const RunConfig& run() const { return m_run; }
    // The device's discovery reply as it is sent (before duplicates and junk).
    std::vector<std::uint8_t> discoveryReply(const DeviceState& device) const;
    // The discovery reply of a device in no table: MAC 02:5B and the number's four bytes,
    // name "Fresh <n>", an address in 127.64.0.0/10.
    static std::vector<std::uint8_t> freshReply(std::uint32_t n);

  private:
    void handleDiscovery(std::span<const std::uint8_t> payload, const Endpoint& from,
                         HandleResult& result);
    // When the k-th of count answering devices replies, in microseconds after the request.
    std::int64_t replyTimeUs(const DeviceConfig& d, std::int64_t k, std::int64_t count);
    // The device's reply with its copies and junk, all due at atUs.
    void queueReply(const DeviceState& device, std::int64_t atUs, const Endpoint& to,
                    HandleResult& result) const;
    // Both return the request's password length byte, once the request was long enough
    // to carry one, so that the log masks exactly the password.
    std::optional<std::uint8_t> handleSetAddress(std::span<const std::uint8_t> payload,
                                                 const Endpoint& from, HandleResult& result);
    std::optional<std::uint8_t> handleFollowUp(std::span<const std::uint8_t> payload,
                                               const Endpoint& from, HandleResult& result);
    // What both address requests share: the password checked against the device the MAC
    // names, and the answer the device gives. None when the request is malformed or names
    // no device; the log line says which.
    struct AddressVerdict {
        std::size_t index;
        Verdict verdict;
    };
    std::optional<AddressVerdict> judgeAddressRequest(const AddressRequestFields& request,
                                                      RequestProblem problem,
                                                      Answer DeviceConfig::*answer,
                                                      HandleResult& result) const;
    std::optional<std::size_t> findDevice(const MacAddress& mac) const;
    void applyChange(std::size_t index, std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway,
                     HandleResult& result);

    RunConfig m_run;
    int m_requestsDropped = 0;
    std::vector<DeviceState> m_devices;
    std::mt19937 m_random;
};

// The datagram's bytes in upper-case hex, two characters per byte; the bytes in
// [maskFrom, maskTo) are written as "**" each, so a password never reaches the log.
std::string hexMasked(std::span<const std::uint8_t> bytes, std::size_t maskFrom = 0,
                      std::size_t maskTo = 0);

}  // namespace zelk::devsim
