/*
 * Reads the address, mask and gateway a user gives a device and collects what is wrong with them.
 * readAddressField turns one text into an address and at most one problem; checkDeviceAddresses
 * applies it to the fields and reconciles a prefix with a given mask; the message functions put
 * the faults into words. AddressEntry decides how strictly a text is read and what an empty one
 * means. A fault does not stop the check, so the result can hold values beside faults and the
 * caller must look at the fault list first.
 */
#include "protocol/device_address_check.h"

#include <arpa/inet.h>

#include <charconv>

#include "protocol/address_text.h"

#ifndef QT_TRANSLATE_NOOP
// Without Qt's own definition the macro yields the bare text, so this code compiles without Qt
// headers.
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace zelk {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // The last search cannot fail, since a character other than a blank was found above.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<int> prefixBits(std::string_view text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int bits = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits);
    // The whole text must be consumed, so "8x" is refused. from_chars accepts a minus sign, and
    // the lower bound then refuses "-1".
    if (error != std::errc() || end != text.data() + text.size() || bits < 1 || bits > 32)
        return std::nullopt;
    return bits;
}

}  // namespace

std::optional<AddressProblem> unusableDeviceAddress(std::uint32_t networkOrder) {
    const std::uint32_t host = ntohl(networkOrder);
    if (host == 0xFFFFFFFFu) return AddressProblem::Broadcast;
    if ((host & 0xF0000000u) == 0xE0000000u) return AddressProblem::Multicast;
    return std::nullopt;
}

AddressReading readAddressField(std::string_view text, AddressField field, AddressEntry entry) {
    const bool typed = entry == AddressEntry::Typed;
    AddressReading reading;
    std::optional<std::string_view> prefix;
    if (field == AddressField::Ip) {
        if (const auto slash = text.find('/'); slash != std::string_view::npos) {
            prefix = text.substr(slash + 1);
            text = text.substr(0, slash);
        }
    }
    if (typed) {
        text = trimmed(text);
        if (prefix) prefix = trimmed(*prefix);
    }
    const AddressProblem notRead = field == AddressField::Ip     ? AddressProblem::NotIpv4
                                   : field == AddressField::Mask ? AddressProblem::NotMask
                                                                 : AddressProblem::NotGateway;
    // An empty field stands for 0.0.0.0, as the dialogs always showed it.
    reading.address =
        typed && text.empty() && !prefix
            ? std::optional<std::uint32_t>(0)
            : parseIpv4(text, typed ? LeadingZeros::ReadAsDecimal : LeadingZeros::Refused);
    if (!reading.address) {
        reading.problem = notRead;
        return reading;
    }
    switch (field) {
        case AddressField::Ip:
            if (!typed && *reading.address == 0)
                reading.problem = AddressProblem::NoAddress;
            else
                reading.problem = unusableDeviceAddress(*reading.address);
            // A reading holds one problem, so the prefix is looked at only when the address itself
            // is fine; otherwise BadPrefix would replace the first problem.
            if (prefix && !reading.problem) {
                reading.prefixBits = prefixBits(*prefix);
                if (!reading.prefixBits) reading.problem = AddressProblem::BadPrefix;
            }
            break;
        case AddressField::Mask:
            if (!typed && !parseMask(text)) reading.problem = notRead;
            break;
        case AddressField::Gateway:
            reading.problem = unusableDeviceAddress(*reading.address);
            break;
    }
    return reading;
}

CheckedDeviceAddresses checkDeviceAddresses(const DeviceAddressTexts& texts, AddressEntry entry) {
    CheckedDeviceAddresses checked;
    const AddressReading ip = readAddressField(texts.ip, AddressField::Ip, entry);
    if (ip.problem) checked.faults.push_back({AddressField::Ip, *ip.problem});
    // An unreadable address leaves 0 here, which the fault list alone tells apart from a typed
    // 0.0.0.0.
    checked.ip = ip.address.value_or(0);
    if (ip.prefixBits) checked.mask = maskOfPrefix(*ip.prefixBits);

    // On the command line an option or cell left empty keeps the device's own value.
    const bool typed = entry == AddressEntry::Typed;
    if (typed || !texts.mask.empty()) {
        const AddressReading mask = readAddressField(texts.mask, AddressField::Mask, entry);
        if (mask.problem)
            checked.faults.push_back({AddressField::Mask, *mask.problem});
        else if (checked.mask && *checked.mask != *mask.address)
            checked.faults.push_back({AddressField::Mask, AddressProblem::MaskDiffersFromPrefix});
        else
            checked.mask = mask.address;
    }
    if (typed || !texts.gateway.empty()) {
        const AddressReading gateway =
            readAddressField(texts.gateway, AddressField::Gateway, entry);
        if (gateway.problem) checked.faults.push_back({AddressField::Gateway, *gateway.problem});
        // Unlike the mask, the gateway is stored even when it has a fault, as long as it could be
        // read.
        checked.gateway = gateway.address;
    }
    return checked;
}

const char* addressProblemText(AddressProblem problem) {
    // There is no default, so a compiler can warn about a new enumerator without a text.
    // NotGateway leaves the switch for the return at the end, which also gives every path a
    // result.
    switch (problem) {
        case AddressProblem::NotIpv4:
            return QT_TRANSLATE_NOOP("zelk::AddressProblem", "not an IPv4 address");
        case AddressProblem::NoAddress:
            return QT_TRANSLATE_NOOP("zelk::AddressProblem", "0.0.0.0 is no address for a device");
        case AddressProblem::Broadcast:
            return QT_TRANSLATE_NOOP("zelk::AddressProblem",
                                     "255.255.255.255 is the broadcast address, no device's");
        case AddressProblem::Multicast:
            return QT_TRANSLATE_NOOP("zelk::AddressProblem",
                                     "a multicast address (224.0.0.0/4) is no device's");
        case AddressProblem::BadPrefix:
            return QT_TRANSLATE_NOOP("zelk::AddressProblem",
                                     "the prefix after / is not a number from 1 to 32");
        case AddressProblem::NotMask:
            return QT_TRANSLATE_NOOP("zelk::AddressProblem", "not a subnet mask");
        case AddressProblem::MaskDiffersFromPrefix:
            return QT_TRANSLATE_NOOP("zelk::AddressProblem",
                                     "the mask differs from the prefix of the address");
        case AddressProblem::NotGateway:
            break;
    }
    return QT_TRANSLATE_NOOP("zelk::AddressProblem", "not a gateway address");
}

// The texts must be the ones the fault was found in, because the message quotes them and the fault
// holds no text itself.
std::string addressFaultMessage(const AddressFault& fault, const DeviceAddressTexts& texts) {
    const auto quoted = [](std::string_view text) { return '"' + std::string(text) + '"'; };
    const std::string problem = addressProblemText(fault.problem);
    switch (fault.field) {
        case AddressField::Ip:
            return "ip " + quoted(texts.ip) + ": " + problem;
        case AddressField::Mask:
            if (fault.problem == AddressProblem::MaskDiffersFromPrefix)
                return "the mask " + std::string(texts.mask) + " differs from the prefix of " +
                       std::string(texts.ip);
            return problem + ": " + quoted(texts.mask);
        case AddressField::Gateway:
            break;
    }
    if (fault.problem == AddressProblem::NotGateway) return problem + ": " + quoted(texts.gateway);
    return std::string(addressProblemText(AddressProblem::NotGateway)) + ": " + problem;
}

std::string macFaultMessage(std::string_view text) {
    return "not a MAC address: \"" + std::string(text) + '"';
}

}  // namespace zelk
