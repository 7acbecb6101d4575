// Any datagram, fed to simulated devices of every kind of behaviour: the simulator must
// neither crash nor read out of bounds, every reply it schedules must fit one UDP
// datagram, and its log line must never show a password's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "devsim/device_simulator.h"

namespace {

using namespace zelk;
using namespace zelk::devsim;

constexpr char kPassword[] = "\x7E\x7E\x7E";

// In a datagram that reads as an address request, the bytes its length byte announces as
// the password (as far as they were received) must show as "**" in the logged hex.
bool passwordMasked(std::span<const std::uint8_t> datagram, const std::string& logLine) {
    PacketHeader header;
    if (!readHeader(datagram, header) || !hasMagic(datagram)) return true;
    const std::size_t fixed = passwordOffset(header.messageType);
    if (fixed == 0) return true;
    const std::size_t offset = kHeaderSize + fixed;
    if (datagram.size() <= offset) return true;
    const std::size_t announced =
        std::min<std::size_t>(datagram[offset - 1], datagram.size() - offset);
    const std::size_t hex = logLine.rfind("bytes=");
    if (hex == std::string::npos) return false;
    const std::string shown = logLine.substr(hex + 6 + 2 * offset, 2 * announced);
    return shown == std::string(2 * announced, '*');
}

RunConfig makeRun() {
    RunConfig run;
    run.spacingMs = 1;
    run.burstMs = 10;
    const Answer answers[] = {Answer::Normal, Answer::Accept,    Answer::Refuse,
                              Answer::Silent, Answer::BadStatus, Answer::NoStatus};
    for (std::uint8_t i = 0; i < 6; ++i) {
        DeviceConfig d;
        d.mac = {0x02, 0x5A, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(i + 1)};
        d.ip = i % 2 ? 0 : 0x0100017F + (std::uint32_t{i} << 24);
        d.name = std::string(300, 'n');
        d.password = kPassword;
        d.expectPassword = "qrnv";
        d.setAddressAnswer = answers[i];
        d.followUpAnswer = answers[5 - i];
        d.refuseMessage = i % 3 ? "Wrong password" : std::string();
        d.applyOn = i % 2 ? ApplyOn::SetAddress : ApplyOn::FollowUp;
        d.duplicates = i % 2;
        d.undefinedTagAfter = i == 2 ? std::optional<std::string>("name") : std::nullopt;
        d.repeatedFields = {{"ip", "127.9.9.9"}};
        d.padTo = i == 3 ? 2000 : 0;
        d.claimPayloadLength = i == 4 ? std::optional<std::uint16_t>(999) : std::nullopt;
        d.junkAfter = {Junk::WrongMagic, Junk::Empty};
        run.devices.push_back(d);
    }
    // One that takes both requests whatever the password, so that a change is held after
    // the first and committed by the follow-up.
    DeviceConfig both;
    both.mac = {0x02, 0x5A, 0x00, 0x00, 0x00, 0x07};
    both.ip = 0x0700017F;
    both.setAddressAnswer = Answer::Accept;
    both.followUpAnswer = Answer::Accept;
    both.applyOn = ApplyOn::FollowUp;
    run.devices.push_back(both);
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One simulator for the whole run, so that state left by earlier inputs (pending and
    // applied changes) meets later ones, as on a real network.
    static DeviceSimulator simulator(makeRun());
    const HandleResult result =
        simulator.handle(std::span<const std::uint8_t>(data, size), {0x0100007F, 40000});
    if (!passwordMasked({data, size}, result.logLine)) std::abort();
    for (const OutgoingDatagram& out : result.sends) {
        if (out.bytes.size() > 65507 || out.delayUs < 0) std::abort();
    }
    return 0;
}
