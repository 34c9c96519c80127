#pragma once
// Opening panes by type from the main frame's commands: activate the pane of that type in the current
// workspace when there is one, else create a new one through the pane type registry and float it at
// a rectangle placed relative to the frame's client area. A type whose pane is not built yet makes
// nothing (the registry logs that). UI thread only.

#include <vector>

#include "platform/ui/types.h"

namespace ui::docking {
class QKDockingPane;
}

// A new pane of the type in the current workspace, floated at `screen`; null when none was made.
ui::docking::QKDockingPane* createPaneInCurrentWorkspace(int paneType, const char16_t* title,
                                                         const platform::ui::RECT& screen);
ui::docking::QKDockingPane* openOrActivatePane(int paneType, const char16_t* title, const platform::ui::RECT& screen);

// Rectangles in screen coordinates relative to the frame's client area: w × h scaled by the UI scale
// and centred; the client shrunk by width / a and height / b on each side; w × h centred unscaled.
platform::ui::RECT centerRectInClient(platform::ui::HWND frame, int w, int h);
platform::ui::RECT insetClientRect(platform::ui::HWND frame, int a, int b);
platform::ui::RECT fixedRectInClient(platform::ui::HWND frame, int w, int h);
// The client rectangle shrunk by the given pixels on every side, in screen coordinates.
platform::ui::RECT shrunkClientRect(platform::ui::HWND frame, int dx, int dy);

// Where a float lands: at least 320 × 200 (smaller when the area is smaller), at most the area, moved
// inside the work area of the monitor nearest its centre; above the frame's status row when the frame
// is maximised on that monitor.
inline constexpr int kMinFloatWidth = 320, kMinFloatHeight = 200;
platform::ui::RECT fitFloatRect(platform::ui::HWND frame, const platform::ui::RECT& wanted);

// A float just opened from a command: never exactly over another float of the workspace (moved down
// and right by a floating frame's header height, as often as it takes, inside the work area), then in
// front of every other float, active, with the focus in its pane.
void bringNewFloatForward(platform::ui::HWND frame, platform::ui::HWND floatWindow, platform::ui::HWND paneWindow,
                          const std::vector<platform::ui::HWND>& otherFloats);
// The header height of a floating frame at the window's scale (its caption's bottom edge).
int floatHeaderHeight(platform::ui::HWND floatWindow);
