#pragma once
// Start of the UI layer. InitUi makes the toolkit application on the calling thread, which becomes
// the UI thread: every window call is made there. One toolkit unit is one device pixel (the
// toolkit's own high-DPI scaling is turned off; windows scale by GetDpiForWindow themselves).

#include "platform/ui/types.h"

namespace platform::ui {

// Returns 0, or -1 when a UI was started already on another thread.
int InitUi(int& argc, char** argv);
bool IsUiStarted();
// The toolkit platform in use ("offscreen", "xcb", ...).
const char* UiPlatformName();

// Composes our visible top-levels in z-order (opacity, colour keys and per-pixel alpha applied,
// cloaked windows and windows never painted left out) over a black desktop and writes the part
// `area` (screen coordinates) as a PNG. False when the file cannot be written.
bool SaveDesktopPng(const char* path, RECT area);

}  // namespace platform::ui
