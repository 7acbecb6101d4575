/*
 * Answers discovery and set-address requests on loopback with forged replies, from a thread of its
 * own. start() opens two sockets: one on the discovery port hears the group's requests, the other
 * is bound to the configured address so that its replies carry that address as their sender. The
 * thread starts only once both are ready, and it uses them until the destructor raises m_stop and
 * joins it.
 */
#include "support/hostile_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "protocol/packet_format.h"
#include "protocol/reply_writer.h"
#include "protocol/socket_address.h"

namespace zelk::test {

HostileResponder::~HostileResponder() {
    // The join comes before the closes, since the loop still polls and sends on these descriptors.
    // It is skipped when start() was not called or failed, as there is no thread then.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) close(m_listen);
    if (m_send >= 0) close(m_send);
}

bool HostileResponder::start() {
    m_listen = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_send = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0 || m_send < 0) return false;
    const int on = 1;
    // Must come before bind: it lets several sockets that all set it share the discovery port.
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in any = socketAddress(htonl(INADDR_ANY), kDiscoveryPort);
    if (bind(m_listen, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return false;
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(kDiscoveryGroupHostOrder);
    membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    if (setsockopt(m_listen, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        return false;
    // Port 0 leaves the choice of port to the kernel; only the address matters for the forgery.
    const sockaddr_in from = socketAddress(m_config.from, 0);
    if (bind(m_send, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) return false;
    m_thread = std::thread([this] { answerLoop(); });
    return true;
}

void HostileResponder::answerLoop() {
    std::vector<std::uint8_t> request(kPacketBufferSize);
    while (!m_stop) {
        pollfd entry{m_listen, POLLIN, 0};
        // The 50 ms limit is what lets the loop notice m_stop while no request comes.
        if (poll(&entry, 1, 50) <= 0) continue;
        sockaddr_in requester{};
        socklen_t size = sizeof requester;
        const ssize_t got = recvfrom(m_listen, request.data(), request.size(), 0,
                                     reinterpret_cast<sockaddr*>(&requester), &size);
        PacketHeader header;
        // The size is checked first: a failed recvfrom gives -1, which as a size_t would make a
        // huge span.
        if (got <= 0 || !hasMagic({request.data(), static_cast<std::size_t>(got)}) ||
            !readHeader({request.data(), static_cast<std::size_t>(got)}, header))
            continue;
        std::vector<std::uint8_t> reply;
        const auto type = static_cast<MessageType>(header.messageType);
        if (m_config.forgery == Forgery::DiscoveryReply) {
            if (type != MessageType::DiscoveryRequest) continue;
            reply = ReplyWriter(MessageType::DiscoveryReply)
                        .mac(m_config.mac)
                        .ip(m_config.from)
                        .mask(htonl(0xFF000000u))
                        .gateway(htonl(INADDR_LOOPBACK))
                        .name("forged")
                        .model(1)
                        .bytes();
        } else {
            if (type != MessageType::SetAddressRequest && type != MessageType::FollowUpRequest)
                continue;
            ReplyWriter writer(type == MessageType::SetAddressRequest ? MessageType::SetAddressReply
                                                                      : MessageType::FollowUpReply);
            // AcceptWithoutMac takes this same path and differs only in leaving the field out.
            if (m_config.forgery == Forgery::AcceptWithMac) writer.mac(m_config.mac);
            reply = writer.status(0).bytes();
        }
        if (m_config.delay.count() > 0) std::this_thread::sleep_for(m_config.delay);
        // Counted first: the engine may act on the reply before this thread runs on.
        ++m_sent;
        // A failed send takes its count back, so sent() may read one too high for a moment.
        if (sendto(m_send, reply.data(), reply.size(), 0,
                   reinterpret_cast<const sockaddr*>(&requester), sizeof requester) <= 0)
            --m_sent;
    }
}

}  // namespace zelk::test
