// An adapter address keeps its octets on its way from the choice to the settings file and
// back, and out to the sockets: a byte order swapped anywhere shows as a reversed address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fake_socket_api.h"
#include "net/local_adapters.h"
#include "net/pinger.h"
#include "net/search_sockets.h"
#include "settings/setting_keys.h"
#include "settings/settings_file.h"
#include "settings/settings_path.h"
#include "ui/adapter_names.h"
#include "ui/adapter_settings.h"

namespace zelk::test {
namespace {

struct AdapterCase {
    const char* text;
    std::uint32_t hostOrder;  // the number the settings file holds, as older versions wrote it
};

// A private address, loopback, and one whose last octet would be its first if swapped.
constexpr AdapterCase kAdapters[] = {
    {"10.200.1.1", 0x0AC80101u},
    {"127.0.0.1", 0x7F000001u},
    {"192.168.0.255", 0xC0A800FFu},
};

std::uint32_t multicastInterfaceOf(const FakeSocketApi& net) {
    for (const FakeSocketApi::Option& option : net.options()) {
        if (option.level != IPPROTO_IP || option.name != IP_MULTICAST_IF) continue;
        in_addr address{};
        std::memcpy(&address, option.value.data(), sizeof address);
        return address.s_addr;
    }
    return 0;
}

TEST(AdapterByteOrder, AnAddressKeepsItsOctetsFromChoiceThroughSettingsToTheSockets) {
    std::filesystem::remove(settingsFilePath());
    for (const AdapterCase& adapter : kAdapters) {
        SCOPED_TRACE(adapter.text);
        const std::uint32_t wire = inet_addr(adapter.text);

        const auto parsed = parseAdapterAddress(adapter.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, adapter.hostOrder);
        setChosenAdapter(*parsed);
        EXPECT_EQ(getChosenAdapter().value_or(0), adapter.hostOrder);
        EXPECT_EQ(adapterAddressText(adapter.hostOrder), adapter.text);
        EXPECT_TRUE(adapterInUseText(getChosenAdapter()).startsWith(adapter.text));

        ASSERT_TRUE(storeAdapterChoice({false, *getChosenAdapter(), false}));
        EXPECT_EQ(readSetting(kLastAdapterSetting).value, std::to_string(adapter.hostOrder));
        const StoredAdapterChoice stored = storedAdapterChoice();
        EXPECT_FALSE(stored.all);
        EXPECT_EQ(stored.address, adapter.hostOrder);

        FakeSocketApi net;
        net.peer = FakeSocketApi::Peer::Accepts;
        ScopedSocketApi installed(net);
        SearchSockets sockets;
        ASSERT_FALSE(openSearchSockets(stored.address, 0, sockets));
        ASSERT_EQ(net.binds().size(), 1u);
        EXPECT_EQ(net.binds().back().sin_addr.s_addr, wire);
        EXPECT_EQ(multicastInterfaceOf(net), wire);
        closeSearchSockets(sockets);

        setChosenAdapter(stored.address);
        EXPECT_TRUE(Pinger::rawPing(inet_addr("127.9.9.9")));
        EXPECT_EQ(net.binds().back().sin_addr.s_addr, wire) << "the probe's own socket";
        EXPECT_TRUE(Pinger::rawPing(inet_addr("127.9.9.9"), nullptr, adapter.hostOrder));
        EXPECT_EQ(net.binds().back().sin_addr.s_addr, wire) << "the device's adapter";
    }
    setChosenAdapter(0);
    std::filesystem::remove(settingsFilePath());
}

}  // namespace
}  // namespace zelk::test
