#pragma once
// The read-only text view of the statement and notice panes: a rich edit child on a black ground
// with white text of a face 14 pixels high, and its text set from GBK bytes. UI thread.

#include <string>

#include "platform/ui/types.h"

namespace panes::trading {

// Null when the window could not be made. `bothScrollBars` adds the horizontal bar and automatic
// horizontal scrolling (long statement lines stay whole).
platform::ui::HWND createTextView(platform::ui::HWND parent, platform::ui::UINT id, const char16_t* face,
                                  bool bothScrollBars);
void setTextViewGbk(platform::ui::HWND view, const std::string& gbk);

}  // namespace panes::trading
