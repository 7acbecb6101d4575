// Addresses that zelkctl's set-ip, the provisioning file and the Set IP Address dialog must
// take or refuse alike: each caller's test walks this one table, so they cannot drift apart.
#pragma once

#include <vector>

namespace zelk::test {

struct DeviceAddressCase {
    const char* ip;
    const char* mask;        // "" for none given (zelkctl, provision); the dialog types 0.0.0.0
    const char* gateway;     // the same
    const char* refusal;     // nullptr when taken; else what zelkctl and provision say
    const char* dialogNote;  // a part of the dialog's note where it refuses
};

inline const std::vector<DeviceAddressCase>& deviceAddressCases() {
    static const std::vector<DeviceAddressCase> cases = {
        {"10.0.0.9", "255.255.255.0", "10.0.0.1", nullptr, nullptr},
        {"10.0.0.9/24", "", "", nullptr, nullptr},
        {"10.0.0.9/32", "", "", nullptr, nullptr},
        {"127.1.0.9", "255.0.0.0", "127.0.0.1", nullptr, nullptr},  // the test bed's loopback
        {"10.0.0.9/0", "", "", "ip \"10.0.0.9/0\": the prefix after / is not a number from 1 to 32",
         "/1 to /32"},
        {"10.0.0.9/33", "", "",
         "ip \"10.0.0.9/33\": the prefix after / is not a number from 1 to 32", "/1 to /32"},
        {"10.0.0.300", "", "", "ip \"10.0.0.300\": not an IPv4 address", "four numbers"},
        {"255.255.255.255", "", "",
         "ip \"255.255.255.255\": 255.255.255.255 is the broadcast address, no device's",
         "IP address: 255.255.255.255 is the broadcast address, no device's."},
        {"224.0.0.1", "", "", "ip \"224.0.0.1\": a multicast address (224.0.0.0/4) is no device's",
         "IP address: a multicast address (224.0.0.0/4) is no device's."},
        {"10.0.0.9", "255.255.255.0/24", "", "not a subnet mask: \"255.255.255.0/24\"",
         "subnet mask as four numbers"},
        {"10.0.0.9/8", "255.255.0.0", "",
         "the mask 255.255.0.0 differs from the prefix of 10.0.0.9/8",
         "Subnet mask: the mask differs from the prefix of the address."},
        {"10.0.0.9", "255.255.255.0", "gw", "not a gateway address: \"gw\"",
         "default gateway as four numbers"},
        {"10.0.0.9", "255.255.255.0", "255.255.255.255",
         "not a gateway address: 255.255.255.255 is the broadcast address, no device's",
         "Default gateway: 255.255.255.255 is the broadcast address, no device's."},
        {"10.0.0.9", "255.255.255.0", "239.1.2.3",
         "not a gateway address: a multicast address (224.0.0.0/4) is no device's",
         "Default gateway: a multicast address (224.0.0.0/4) is no device's."},
    };
    return cases;
}

}  // namespace zelk::test
