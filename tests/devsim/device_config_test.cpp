// Reading the simulator's configuration: generated devices, JSON keys and their errors.
#include "devsim/device_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "protocol/device_record.h"

namespace zelk::devsim {
namespace {

using nlohmann::json;

// With 300 devices and 2 unaddressed, indexes 0 to 297 get addresses and 298 and 299 get none. The
// count is above 255 so that both the MAC and the IP have to carry into a higher byte.
TEST(DeviceConfigTest, GeneratedDevicesCountUpAndTheLastOnesHaveNoAddress) {
    GeneratedDevices plan;
    plan.count = 300;
    plan.unaddressed = 2;
    plan.password = "tern-42";
    DeviceConfig defaults;
    // The password comes from the plan and the duplicates from the defaults; the checks on
    // devices[7] show that both reach a generated device.
    defaults.duplicates = 1;
    const auto devices = generateDevices(plan, defaults);
    ASSERT_EQ(devices.size(), 300u);
    EXPECT_EQ(macString(devices[0].mac), "02:5A:00:00:00:01");
    // Index 299 is the 300th device, and 300 is 0x012C.
    EXPECT_EQ(macString(devices[299].mac), "02:5A:00:00:01:2C");
    EXPECT_EQ(devices[0].name, "Device 1");
    EXPECT_EQ(ipv4String(devices[0].ip), "127.1.0.1");
    EXPECT_EQ(ipv4String(devices[255].ip), "127.1.1.0");  // counts on across the octet
    EXPECT_EQ(ipv4String(devices[297].ip), "127.1.1.42");
    EXPECT_EQ(ipv4String(devices[297].mask), "255.0.0.0");
    EXPECT_EQ(ipv4String(devices[297].gateway), "127.0.0.1");
    EXPECT_EQ(devices[298].ip, 0u);
    EXPECT_EQ(devices[299].mask, 0u);
    // Models run from 1 to 16 and start over: index 15 gets 16, index 16 gets 1 again.
    EXPECT_EQ(devices[0].model, 1);
    EXPECT_EQ(devices[15].model, 16);
    EXPECT_EQ(devices[16].model, 1);
    EXPECT_EQ(devices[7].password, "tern-42");
    EXPECT_EQ(devices[7].duplicates, 1);

    // Another first MAC, so that several simulators answer for different devices; the
    // count carries into the higher bytes.
    plan.firstMac = {0x02, 0x5A, 0x03, 0x00, 0xFF, 0xFF};
    const auto others = generateDevices(plan, defaults);
    EXPECT_EQ(macString(others[0].mac), "02:5A:03:00:FF:FF");
    EXPECT_EQ(macString(others[1].mac), "02:5A:03:01:00:00");
    // 299 steps from FF:FF: the first carries to 01:00:00, the other 298 (0x012A) end at 01:01:2A.
    EXPECT_EQ(macString(others[299].mac), "02:5A:03:01:01:2A");
    // Names are numbered by position in the plan and do not follow the first MAC.
    EXPECT_EQ(others[0].name, "Device 1");
}

TEST(DeviceConfigTest, DevicesStartFromTheDefaultsAndOverrideThem) {
    // One document feeds three readers: the run settings, the defaults and the device list. The
    // second device sets little, so that it shows what comes from the defaults.
    const json root = json::parse(R"({
        "burst_ms": 250, "interface_addresses": ["10.200.0.1"],
        "defaults": {"password": "tern-42", "web": "refuse"},
        "devices": [
            {"mac": "02:5a:00:00:00:0a", "ip": "127.1.0.10", "name": "A", "web": "never-answer",
             "refuse_message": "Nope", "junk_after": ["wrong-magic"],
             "repeated_fields": {"model": 3, "mac": "02:00:00:00:00:01"}},
            {"mac": "02:5A:00:00:00:0B", "ip": 0, "set_address": "silent"}
        ]})");
    RunConfig run;
    applyRunJson(root, run);
    EXPECT_EQ(run.burstMs, 250);
    EXPECT_EQ(run.interfaceAddresses, std::vector<std::string>{"10.200.0.1"});
    DeviceConfig defaults;
    // The defaults have to be filled before devicesFromJson is called, since each device starts as
    // a copy of what is passed there.
    applyDeviceJson(root["defaults"], defaults);
    const auto devices = devicesFromJson(root, defaults);
    ASSERT_EQ(devices.size(), 2u);
    // The file has this MAC in lower case; it is read all the same and printed in upper case.
    EXPECT_EQ(macString(devices[0].mac), "02:5A:00:00:00:0A");
    EXPECT_EQ(devices[0].web, WebMode::NeverAnswer);
    // This device gives no password and gets the default one, while its own "web" replaced the
    // default "refuse" above.
    EXPECT_EQ(devices[0].password, "tern-42");
    EXPECT_EQ(devices[0].refuseMessage, "Nope");
    EXPECT_EQ(devices[0].junkAfter, std::vector<Junk>{Junk::WrongMagic});
    // The value was the number 3 in the JSON and is kept as text.
    EXPECT_EQ(devices[0].repeatedFields.at("model"), "3");
    EXPECT_EQ(devices[1].web, WebMode::Refuse);
    // An address may be given as the number 0 and not only as dotted text; it means that the
    // device has none.
    EXPECT_EQ(devices[1].ip, 0u);
    EXPECT_EQ(devices[1].setAddressAnswer, Answer::Silent);
}

TEST(DeviceConfigTest, BadEntriesAreRefusedWithTheKeyNamed) {
    // Each entry pairs a document with a piece of text that its error has to contain. Several sit
    // just past a limit: model 256 does not fit the field's one byte, "ZEL" is one character short
    // of the magic, and tag 11 is refused as undefined because the gateway field uses it. Others
    // have the wrong shape, such as a single string for "junk_after" or an object for "devices".
    const std::vector<std::pair<json, std::string>> cases = {
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00:01", "colour": "red"}]})"),
         "\"colour\""},
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00"}]})"), "\"mac\""},
        {json::parse(R"({"devices": [{"name": "no MAC"}]})"), "\"mac\" is missing"},
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00:01", "ip": "127.1.0.300"}]})"),
         "\"ip\""},
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00:01", "model": 256}]})"), "\"model\""},
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00:01", "web": "maybe"}]})"),
         "serve, refuse"},
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00:01", "magic": "ZEL"}]})"),
         "\"magic\""},
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00:01", "undefined_tag": 11}]})"),
         "\"undefined_tag\""},
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00:01", "omit_fields": ["colour"]}]})"),
         "not a reply field"},
        {json::parse(
             R"({"devices": [{"mac": "02:5A:00:00:00:01", "repeated_fields": {"ip": "x"}}]})"),
         "\"repeated_fields\""},
        {json::parse(R"({"devices": [{"mac": "02:5A:00:00:00:01", "junk_after": "empty"}]})"),
         "\"junk_after\""},
        {json::parse(R"({"devices": {"mac": "02:5A:00:00:00:01"}})"), "\"devices\""},
        {json::parse(R"({"burst": 3})"), "\"burst\""},
    };
    for (const auto& [root, expected] : cases) {
        try {
            RunConfig run;
            // Both readers run on every document, so a case passes whichever of the two refuses
            // it. The config is new each time, so nothing is left over from the case before.
            applyRunJson(root, run);
            devicesFromJson(root, DeviceConfig{});
            // Reached only when neither reader threw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << root.dump();
        } catch (const std::invalid_argument& e) {
            // Looks for the fragment and not the whole text, so the wording around it may change.
            // An exception of another type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos)
                << root.dump() << " gave: " << e.what();
        }
    }
}

}  // namespace
}  // namespace zelk::devsim
