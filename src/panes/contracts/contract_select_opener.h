#pragma once
// How the rest of the program brings up the docked contract selection pane: shown (created when
// absent, floating over the main window) and bound to a link group and a logged-in account.

#include "platform/ui/types.h"

namespace panes::contracts {

// accountId may be null or empty; an account that is not logged in is ignored.
void showContractSelectPane(platform::ui::HWND frame, int linkGroup, const char* accountId);

// A w × h rectangle (96-DPI pixels at the current UI scale) centred in a window's client area, in
// screen coordinates, moved to the monitor under the cursor.
platform::ui::RECT centredOnCursorMonitor(platform::ui::HWND window, int w, int h);

}  // namespace panes::contracts
