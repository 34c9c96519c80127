#pragma once
// The client proxy's way onto the UI thread in this program: window messages posted to the main frame
// through the UI thread's posted-message queue. Until a main frame is the target, the proxy keeps its
// posted functions queued; setting the target posts them. A function whose window died before its
// message was dispatched is freed without running.
//
// The main frame's window procedure hands its messages to handleProxyUiMessage.

#include "platform/ui/types.h"

// Installs the poster (once per process; later calls only clear the target). UI thread.
void installMainFramePoster();
// The window the proxy posts to (null: none, functions wait); a non-null target flushes the queue.
void setMainFramePostTarget(platform::ui::HWND frame);
// Runs a posted function (0xA13), delivers the ticks of a wake-up (0x700) or frees an auto-trade's log
// line (3073, also when its window died before it was dispatched); false for other messages.
bool handleProxyUiMessage(platform::ui::UINT message, platform::ui::WPARAM wParam, platform::ui::LPARAM lParam);
