#pragma once
// What the pane base asks of the floating frames: the frame window that floats a pane's manager,
// how many panes it holds, whether it is maximised or being dragged. Tests may install their own;
// by default the program's floating frames answer. UI thread.

#include <functional>

#include "platform/ui/types.h"

namespace ui::docking {

class QKDockingManager;
class QKDockingPane;

struct FloatingFrameLookup {
    std::function<platform::ui::HWND(QKDockingPane*)> frameOf;  // null: the pane does not float
    std::function<int(platform::ui::HWND)> paneCount;
    std::function<bool(platform::ui::HWND)> dragging;
    std::function<bool(platform::ui::HWND)> maximised;
    // Floats the pane out of the manager into a new frame at the screen rectangle; its window or null.
    std::function<platform::ui::HWND(QKDockingManager*, QKDockingPane*, const platform::ui::RECT&)> floatPane;
};
void installFloatingFrameLookup(FloatingFrameLookup lookup);
const FloatingFrameLookup& floatingFrameLookup();
// The floating frame of the pane when it holds exactly that one pane, else null.
platform::ui::HWND soleFloatingFrameOf(QKDockingPane* pane);

}  // namespace ui::docking
