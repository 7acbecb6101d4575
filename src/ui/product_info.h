// Build constants of the product, shared by every window and box of the program.
#pragma once

// The organisation and application names, which also name the settings file.
#include "settings/settings_path.h"

namespace zelk {

// The main window's caption, the About box and the caption of the program's boxes.
inline constexpr char kProductTitle[] = "Zelk Node Setup";
inline constexpr char kProductVersion[] = "1.0.2.0";
inline constexpr char kCopyrightNotice[] = "Copyright (C) 2026 Zelk Systems";
// The maker named in the closing sentence of the About box.
inline constexpr char kCompanyName[] = "Zelk Systems";
inline constexpr char kCompanyWebAddress[] = "https://www.example.com";
// The desktop entry's name without .desktop, which is also the AppStream id
// (packaging/com.example.zelk_node_setup.*): the desktop finds the window's icon by it.
inline constexpr char kDesktopFileId[] = "com.example.zelk_node_setup";

}  // namespace zelk
