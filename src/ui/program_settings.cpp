#include "ui/program_settings.h"

#include <cstdint>
#include <string>

#include "settings/settings_file.h"

namespace zelk {

std::uint32_t storedAdapter() {
    // Written unsigned; an older signed form (a negative int) reads the same 32 bits.
    return static_cast<std::uint32_t>(
        readIntegerSetting(kLastAdapterSetting, INT32_MIN, UINT32_MAX));
}

bool storeAdapter(std::uint32_t hostOrder, QString* error) {
    std::string reason;
    if (writeSetting(kLastAdapterSetting, std::to_string(hostOrder), reason)) return true;
    if (error) *error = QString::fromLocal8Bit(reason);
    return false;
}

}  // namespace zelk
