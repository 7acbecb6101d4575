// The one rule for the addresses a user gives a device, and its one set of messages: zelkctl's
// set-ip, the provisioning file and the Set IP Address dialogs all ask it.
//
// The address and the gateway must be dotted IPv4 addresses that a device can have: not
// 255.255.255.255 (every host) and not multicast (224.0.0.0/4); loopback stays allowed, the
// test bed's devices live there. The address may carry /PREFIX, 1 to 32, which gives the
// mask; a mask that is also given must be the same. How the texts are read depends on where
// they come from (AddressEntry).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

enum class AddressEntry {
    // zelkctl and the provisioning file: exact texts (no spaces, no leading zeros); an empty
    // mask or gateway leaves the device's own; 0.0.0.0 is no address; a mask is contiguous.
    Command,
    // The dialogs' fields: surrounding spaces are dropped, 010 is ten, an empty field is
    // 0.0.0.0, and any mask is taken (the dialog's notes say what looks wrong with it).
    Typed,
};

enum class AddressField { Ip, Mask, Gateway };

enum class AddressProblem {
    NotIpv4,                // the address is not four numbers 0..255
    NoAddress,              // 0.0.0.0 as a device's address
    Broadcast,              // 255.255.255.255
    Multicast,              // 224.0.0.0/4
    BadPrefix,              // after '/', not a number from 1 to 32
    NotMask,                // not a (contiguous) subnet mask
    MaskDiffersFromPrefix,  // a mask given beside /PREFIX, and another one
    NotGateway,             // the gateway is not four numbers 0..255
};

// One field's text as read: its address (even one with a problem), the prefix after '/'
// (the IP address only), and what is wrong, if anything.
struct AddressReading {
    std::optional<std::uint32_t> address;  // network order
    std::optional<int> prefixBits;
    std::optional<AddressProblem> problem;
};
AddressReading readAddressField(std::string_view text, AddressField field, AddressEntry entry);

// Broadcast or Multicast for an address (network order) no device can have, as address or
// gateway; none for any other.
std::optional<AddressProblem> unusableDeviceAddress(std::uint32_t networkOrder);

struct AddressFault {
    AddressField field;
    AddressProblem problem;
};

struct DeviceAddressTexts {
    std::string_view ip;
    std::string_view mask;
    std::string_view gateway;
};

struct CheckedDeviceAddresses {
    std::uint32_t ip = 0;                  // network order
    std::optional<std::uint32_t> mask;     // from the mask or /PREFIX; absent: neither given
    std::optional<std::uint32_t> gateway;  // absent: none given (Command)
    std::vector<AddressFault> faults;      // every one, in field order; usable only without
};
CheckedDeviceAddresses checkDeviceAddresses(const DeviceAddressTexts& texts, AddressEntry entry);

// The problem in English words, marked for translation in the context "zelk::AddressProblem"
// (the window translates it; zelkctl prints it as it is).
const char* addressProblemText(AddressProblem problem);

// The message of a fault as zelkctl and the provisioning file's errors say it, naming the
// text it is about: ip "10.0.0.300": not an IPv4 address; not a subnet mask: "255.0.255.0";
// the mask 255.255.0.0 differs from the prefix of 10.0.0.4/8. The texts come from outside:
// the caller makes the message safe to show.
std::string addressFaultMessage(const AddressFault& fault, const DeviceAddressTexts& texts);
// not a MAC address: "02:5A:00"
std::string macFaultMessage(std::string_view text);

}  // namespace zelk
