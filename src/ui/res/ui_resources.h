// The program's resource tables: dialog templates 100, 102, 132, 144 and 145, the string
// table and the images. Registered with the framework once, on the UI thread, before the
// first window is made; registering again is harmless.
#pragma once

#include "platform/dialog_template.h"

namespace zelk {

void registerUiResources();

// The tables themselves, for tests that check them against what they must hold.
const DialogTemplate& aboutTemplate();
const DialogTemplate& mainTemplate();
const DialogTemplate& setAddressTemplate();
const DialogTemplate& passwordTemplate();
const DialogTemplate& chooseAdapterTemplate();

}  // namespace zelk
