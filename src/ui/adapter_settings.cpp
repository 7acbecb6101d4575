/*
 * Reads and writes the adapter choice and the search options in the settings file, falling back to
 * defaults where a value cannot be used. The choice is spread over three keys, which
 * storedAdapterChoice combines and storeAdapterChoice writes one after another.
 */
#include "ui/adapter_settings.h"

#include <string>

#include "settings/settings_file.h"
#include "ui/program_settings.h"

namespace zelk {
namespace {

// A value in any state but Exact counts as the key's default.
std::string exactValue(const SettingKey& key) {
    const SettingValue value = readSetting(key);
    return value.state == SettingValue::State::Exact ? value.value : std::string(key.defaultValue);
}

bool write(const SettingKey& key, const std::string& value, QString* error) {
    std::string reason;
    if (writeSetting(key, value, reason)) return true;
    if (error) *error = QString::fromLocal8Bit(reason);
    return false;
}

}  // namespace

StoredAdapterChoice storedAdapterChoice() {
    StoredAdapterChoice stored;
    stored.address = storedAdapter();
    // Address 0 names no adapter, so it means all adapters whatever the choice key says.
    stored.all = exactValue(kAdapterChoiceSetting) == "all" || stored.address == 0;
    stored.atEveryStart = exactValue(kAdapterAtEveryStartSetting) == "true";
    return stored;
}

bool storeAdapterChoice(const StoredAdapterChoice& choice, QString* error) {
    // The address is written before the key that refers to it. The first failure stops the later
    // writes, and earlier ones are not undone here. For all adapters the old address stays in the
    // file.
    if (!choice.all && !storeAdapter(choice.address, error)) return false;
    return write(kAdapterChoiceSetting, choice.all ? "all" : "address", error) &&
           write(kAdapterAtEveryStartSetting, choice.atEveryStart ? "true" : "false", error);
}

DiscoveryOptions storedDiscoveryOptions() {
    DiscoveryOptions options;
    options.requests =
        static_cast<int>(readIntegerSetting(kDiscoveryRequestsSetting, 1, kMaxDiscoveryRequests));
    options.replyPort =
        static_cast<std::uint16_t>(readIntegerSetting(kDiscoveryReplyPortSetting, 0, 65535));
    // Absent, the engine's own bound stands (which tests shorten).
    if (readSetting(kDiscoveryMaxSecondsSetting).state == SettingValue::State::Exact)
        options.maxSeconds = static_cast<int>(
            readIntegerSetting(kDiscoveryMaxSecondsSetting, kMinPassSeconds, kMaxPassSeconds));
    return options;
}

}  // namespace zelk
