#include "net/device_password.h"

#include <atomic>

namespace zelk {
namespace {

std::atomic<PasswordSource> g_passwordSource{nullptr};

}  // namespace

void setDefaultPasswordSource(PasswordSource source) {
    g_passwordSource.store(source);
}

std::string defaultDevicePassword() {
    if (PasswordSource source = g_passwordSource.load()) return source();
    return kDefaultDevicePassword;
}

}  // namespace zelk
