#pragma once
// Docking by dragging. A pane dragged out of its frame is floated under the cursor; a floating frame
// dragged by its caption follows the cursor and drop markers appear: a five-way cross over the pane
// frame under the cursor (its left, top, right or bottom half, or its tabs) and four markers at the
// edges of the docking area under it (a whole side of the layout). A translucent preview shows where
// the panes would go. Releasing over a marker moves the floating frame's whole layout into the target
// manager and the emptied floating frame closes; releasing elsewhere leaves it floating there.
//
// One drag at a time, process-wide; frames holding a pane that may not dock show no markers. UI thread.

#include "platform/ui/types.h"

namespace ui::docking {

class DropMarkerSet;
class FloatingFrame;
class QKDockingManager;
class QKDockingPane;
class QKDockingPaneFrame;

// Set while a drag runs; the main frame refuses workspace operations meanwhile.
bool& dockDragActive();

struct DockDragState {
    FloatingFrame* frame = nullptr;
    platform::ui::POINT grabOffset{};
    bool allDockable = true;
    DropMarkerSet* markers = nullptr;  // owned
    QKDockingPaneFrame* targetFrame = nullptr;
    QKDockingManager* targetManager = nullptr;
    bool frameMarkerHit = false;
    bool edgeMarkerHit = false;
    int position = 4;  // 0 left, 1 top, 2 right, 3 bottom, 4 centre / nothing hit
};
const DockDragState& dockDrag();

// From a pane frame's caption or tab once the drag threshold is passed: floats the pane under the
// point (or takes the floating frame it is alone in) and drags that frame.
void beginPaneDrag(QKDockingPane* pane, platform::ui::POINT screen);
void beginFrameDrag(FloatingFrame* frame, platform::ui::POINT screen);
// The pane frame (or null) and the manager (or null) under a screen point, skipping the dragged frame.
struct DropTarget {
    QKDockingPaneFrame* frame = nullptr;
    QKDockingManager* manager = nullptr;
};
DropTarget findDropTarget(platform::ui::POINT screen);
void updateFrameDrag(platform::ui::POINT screen);
// `apply`: the button was released (docks on a marker hit); false: the drag is cancelled.
void endFrameDrag(bool apply);

}  // namespace ui::docking
