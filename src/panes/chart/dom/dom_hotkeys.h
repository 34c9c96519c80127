#pragma once
// The order ladder's trading hot keys. One ladder at a time is the hot-key target (its button 0);
// while one is, the main frame hands every key press to handleTradingHotkey before dispatching it,
// and the configured keys buy or sell at the quote, cancel all lines, toggle the order price mode
// and change the extra ticks of that ladder. UI thread.

#include "panes/chart/dom/dom_hotkey_target.h"
#include "platform/ui/types.h"

namespace panes::chart::dom {

// True when the key was taken (the main frame then drops the message). Keys typed into a text input
// never reach it (the main frame's test).
bool handleTradingHotkey(const platform::ui::MSG& msg);

}  // namespace panes::chart::dom
