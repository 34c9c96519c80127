#pragma once
// What the docking manager, the layout code and the drag code ask of a floating frame, so that they
// need not know the floating frame's window class. Every floating frame is a QKDockingMiniFrame.

#include "platform/ui/types.h"

namespace ui::docking {

class QKDockingManager;
class QKDockingPane;

class FloatingFrame {
public:
    virtual platform::ui::HWND frameWindow() const = 0;
    // The manager shown in the frame (its own one for panes) and the workspace manager owning it.
    virtual QKDockingManager* hostedManager() const = 0;
    virtual QKDockingManager* owningManager() const = 0;
    // The one pane shown in the frame's caption, or null.
    virtual QKDockingPane* singlePane() const = 0;
    // After a change of the hosted tree: caption merging, caption text, and the close of an empty frame.
    virtual void syncCaption() = 0;
    virtual void toggleMaximize() = 0;
    virtual void setBeingDragged(bool dragged) = 0;

protected:
    ~FloatingFrame() = default;
};

}  // namespace ui::docking
