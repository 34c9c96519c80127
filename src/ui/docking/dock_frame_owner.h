#pragma once
// What a pane frame asks of the docking manager whose layout holds it.

#include "platform/ui/types.h"

namespace ui::docking {

class QKDockingPane;
class QKDockingPaneFrame;

class DockFrameOwner {
public:
    virtual platform::ui::HWND ownerWindow() const = 0;
    virtual QKDockingPane* activePane() const = 0;
    virtual void setActivePane(QKDockingPane* pane) = 0;
    virtual void removeFrame(QKDockingPaneFrame* frame) = 0;
    virtual QKDockingPaneFrame* zoomedFrame() const = 0;
    virtual void setZoomedFrame(QKDockingPaneFrame* frame) = 0;
    // After panes were added, removed or reordered by a drag: a floating frame showing the titles
    // refreshes them.
    virtual void syncFloatingCaption() {}

protected:
    ~DockFrameOwner() = default;
};

}  // namespace ui::docking
