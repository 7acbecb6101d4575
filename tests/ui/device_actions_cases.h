// What the device action tests share: the texts their boxes show, the settings they type
// and how the simulator logs them.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "actions_fixture.h"
#include "ui/address_edit.h"
#include "ui/set_address_dialog.h"

namespace zelk::test {

inline constexpr char kFailed[] =
    "Failed to set IP address.\n\nThe device may not support remote ip setting.  Upgrade "
    "firmware and try again.\n\nError code: ";
inline constexpr char kNotResponding[] = "The device is not responding.";

inline void typeNewSettings(SetAddressDialog& dialog) {
    typeInto(dialog.ipAddressEdit(), {type("127.1.0.9")});
    typeInto(dialog.subnetMaskEdit(), {type("255.255.0.0")});
    typeInto(dialog.gatewayEdit(), {type("127.1.0.254")});
}
inline constexpr char kNewSettingsLogged[] = "ip=127.1.0.9 mask=255.255.0.0 gw=127.1.0.254";

inline constexpr char kTook1[] = "Device 02:5A:00:00:00:01 now answers at 127.1.0.9.";

inline std::vector<std::string> texts(const std::vector<ShownBox>& boxes) {
    std::vector<std::string> shown;
    for (const ShownBox& box : boxes) shown.push_back(box.text);
    return shown;
}

// Device 1 took the typed settings: one follow-up, which carries followUpHas, the device's
// new state, and one new search.
inline void expectDeviceOneTookTheNewSettings(ActionsOverSockets& test,
                                              const std::string& followUpHas) {
    const auto followUps = test.logged("FollowUpRequest");
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_THAT(followUps[0], ::testing::HasSubstr(followUpHas));
    EXPECT_THAT(test.deviceState(1), ::testing::HasSubstr(kNewSettingsLogged));
    EXPECT_EQ(test.m_searchRestarts, 1);
}

using DeviceActionsTest = ActionsOverSockets;

}  // namespace zelk::test
