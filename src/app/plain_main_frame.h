#pragma once
// The top-level window that stands in for the main frame until the main frame is built: an empty,
// maximised window titled "Kestrune". Closing it runs the handler given (the staged shut-down), then
// destroys the window and ends the message loop. Notices posted to it (0xC00) are freed unread; the
// client proxy's posted functions and tick wake-ups are handled.

#include <functional>

#include "platform/ui/types.h"

// Creates and shows the window; null when it could not be created. Call on the UI thread.
platform::ui::HWND createPlainMainFrame(std::function<void()> onClose);
