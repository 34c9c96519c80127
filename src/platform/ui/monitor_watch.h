#pragma once
// Follows a top-level's screen and that screen's DPI, and sends WM_DPICHANGED_BEFOREPARENT,
// WM_DPICHANGED and WM_DPICHANGED_AFTERPARENT when either changes (internal to platform/ui).

#include "platform/ui/window_table.h"

namespace platform::ui::detail {

void watchScreen(WindowRecord& top);
// Sends the DPI-change messages when the window's DPI differs from the one it last knew.
void checkDpiChange(HWND top);

}  // namespace platform::ui::detail
