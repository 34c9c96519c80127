// Bringing a pane forward and the caption form of its floating frame.

#include "platform/ui/geometry.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/docking_mini_frame.h"
#include "ui/docking/docking_pane_base.h"
#include "ui/docking/floating_frame_lookup.h"
#include "ui/docking/pane_frame.h"

namespace ui::docking {

namespace pui = platform::ui;

namespace {

// Null when the pane does not float, when no lookup is installed, or when the window found is of
// another class, so callers must test the result.
QKDockingMiniFrame* floatingFrameOfPane(QKDockingPane* pane) {
    const auto& lookup = floatingFrameLookup();
    pui::HWND h = lookup.frameOf ? lookup.frameOf(pane) : nullptr;
    return h != nullptr ? dynamic_cast<QKDockingMiniFrame*>(pui::Window::fromHandle(h)) : nullptr;
}

}  // namespace

void CDockingWndZRBase::activatePane() {
    auto* frame = dynamic_cast<QKDockingPaneFrame*>(this->frame());
    if (frame != nullptr) {
        // Another frame that is zoomed would stay in front of this pane's, so the zoom is ended
        // and the layout redone first. A zoom of the pane's own frame is kept.
        if (auto* manager = dynamic_cast<QKDockingManager*>(frame->manager());
            manager != nullptr && manager->zoomedFrame() != nullptr && manager->zoomedFrame() != frame) {
            manager->setZoomedFrame(nullptr);
            manager->recalcLayout();
        }
    }
    // Raises and shows the floating window without activating it; position and size arguments are
    // ignored because of the flags.
    if (QKDockingMiniFrame* mini = floatingFrameOfPane(this); mini != nullptr && mini->hwnd() != nullptr)
        pui::SetWindowPos(mini->hwnd(), pui::HWND_TOP, 0, 0, 0, 0,
                          pui::SWP_NOMOVE | pui::SWP_NOSIZE | pui::SWP_SHOWWINDOW | pui::SWP_NOACTIVATE);
    if (frame != nullptr) {
        const auto& panes = frame->panes();
        // The tab index is the pane's position in its frame's list.
        for (size_t i = 0; i < panes.size(); ++i)
            if (panes[i] == this) frame->selectTab(static_cast<int>(i));
    }
}

void CDockingWndZRBase::setFloatCaptionMode(bool help) {
    QKDockingMiniFrame* mini = floatingFrameOfPane(this);
    // Nothing to do when the caption already has this form, which saves a layout and repaint on
    // repeated calls. Nothing here switches the simple caption off again.
    if (mini == nullptr || (mini->simpleCaption && mini->helpInSimpleCaption == help)) return;
    mini->simpleCaption = true;
    mini->helpInSimpleCaption = help;
    mini->recalcLayout();
    if (mini->hwnd() != nullptr) pui::InvalidateRect(mini->hwnd(), nullptr, false);
}

}  // namespace ui::docking
