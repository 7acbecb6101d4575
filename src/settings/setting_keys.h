// Every key of the settings file, once: its section, its name and the value that stands in
// when the key is absent. The window and zelkctl read and write only keys of this table.
//
// To add a key: one constant below and one entry in kSettingKeys (which docs/man and the
// tests walk), in the order the man pages list them.
#pragma once

#include <array>
#include <string_view>

namespace zelk {

struct SettingKey {
    std::string_view section;       // as the program names it; General is written [%General]
    std::string_view name;          // the key inside its section
    std::string_view defaultValue;  // what an absent key means, as text
};

// The adapter chosen last for discovery: an IPv4 address as a 32-bit number in host order
// (older versions wrote it signed); 0 for none.
inline constexpr SettingKey kLastAdapterSetting{"General", "LastAdapter", "0"};
// The password sent to a device when none is typed or given. Read exactly as written
// (settings_file.h); the program never writes, logs or shows it.
inline constexpr SettingKey kDefaultPasswordSetting{"Device", "DefaultPassword", "qrnv"};

// Seconds between the window's searches while its auto refresh box is on (5 to 3600; the
// box itself starts off at every start).
inline constexpr SettingKey kAutoRefreshSetting{"Discovery", "AutoRefreshSeconds", "30"};
// What LastAdapter stands for: "all" (every usable adapter; LastAdapter is then left as it
// was) or "address" (LastAdapter). Absent: LastAdapter when it holds an address, else all.
inline constexpr SettingKey kAdapterChoiceSetting{"General", "AdapterChoice", ""};
// "true": the stored choice is taken at start without the Choose Adapter dialog.
inline constexpr SettingKey kAdapterAtEveryStartSetting{"General", "AdapterAtEveryStart", "false"};
// The discovery request is sent this many times per adapter and pass, 250 ms apart (1 to 5).
inline constexpr SettingKey kDiscoveryRequestsSetting{"Discovery", "Requests", "1"};
// The local UDP port the discovery replies come back to; 0: any free port.
inline constexpr SettingKey kDiscoveryReplyPortSetting{"Discovery", "ReplyPort", "0"};
// How long a pass may last while devices keep answering, in seconds (10 to 120).
inline constexpr SettingKey kDiscoveryMaxSecondsSetting{"Discovery", "MaxSeconds", "10"};

inline constexpr std::array<const SettingKey*, 8> kSettingKeys{
    &kLastAdapterSetting,        &kDefaultPasswordSetting,     &kAutoRefreshSetting,
    &kAdapterChoiceSetting,      &kAdapterAtEveryStartSetting, &kDiscoveryRequestsSetting,
    &kDiscoveryReplyPortSetting, &kDiscoveryMaxSecondsSetting,
};

}  // namespace zelk
