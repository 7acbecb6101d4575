// The default device password as the user wrote it in the settings file (key
// Device/DefaultPassword), installed as the engine's password source.
#pragma once

namespace zelk {

// Called once by the application before the first address assignment.
void installPasswordSetting();

}  // namespace zelk
