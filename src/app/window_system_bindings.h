#pragma once
// Binds the shell's window-system needs to the UI layer: the monitor DPI and the current message's
// window for the UI scale, window timers for the tracked timers, and the main frame as the target of
// notices (message 0xC00, the notice freed by the receiver, or by the layer when the window died first).
// Called once on the UI thread after the UI layer started.

#include <functional>

#include "platform/ui/types.h"

void installWindowSystemBindings(std::function<platform::ui::HWND()> mainWindow);
