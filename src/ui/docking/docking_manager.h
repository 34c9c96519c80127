#pragma once
// The docking manager: a child window owning a binary tree of split and tab nodes, placing the pane
// frames of the tab nodes over its client area, drawing and dragging the splitter bars, zooming one
// frame over the whole area and tracking its active pane. UI thread only.

#include <vector>

#include "platform/ui/window.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/dock_frame_owner.h"
#include "ui/docking/dock_layout_node.h"
#include "ui/docking/floating_frame.h"

namespace ui::docking {

class QKDockingPane;
class QKDockingPaneFrame;

constexpr platform::ui::UINT kActivePaneChangedMessage = 0x8101;
constexpr platform::ui::UINT kDestroyEmptiedFrameMessage = 0x8103;

class QKDockingManager : public platform::ui::Window, public DockFrameOwner {
public:
    QKDockingManager();
    ~QKDockingManager() override;

    bool createWindow(platform::ui::HWND host, int controlId);
    void recalcLayout();
    platform::ui::HWND ownerWindow() const override { return hwnd(); }
    void setActivePane(QKDockingPane* pane) override;
    QKDockingPane* activePane() const override { return activePane_; }
    // Docks the pane into the target frame as its active tab, or into a new frame below the whole
    // layout taking `share` of the height. Null for a pane without a window.
    QKDockingPaneFrame* dockPane(QKDockingPane* pane, QKDockingPaneFrame* targetFrame, float share);
    // position 0 left, 1 top, 2 right, 3 bottom, 4 centre (as tabs). Takes the subtree.
    void insertSubtree(DockNodePtr subtree, QKDockingPaneFrame* targetFrame, int position, float share);
    void insertOrSetRoot(DockNodePtr subtree);
    // Floats the pane in a new floating frame of the workspace's manager (a manager inside a floating
    // frame hands the call on). An empty rect centres the pane's float size on the host window. Null,
    // with the pane left where it was, when it has no window or the frame cannot be made.
    FloatingFrame* floatPane(QKDockingPane* pane, platform::ui::RECT rect, bool show);
    // A hidden floating frame for panes owned by this manager (owner: the manager's parent window), or
    // null when it cannot be made.
    FloatingFrame* createFloatingFrame(const platform::ui::RECT& rect);
    DockNodePtr takeTree();
    void setRoot(DockNodePtr tree);
    void removeFrame(QKDockingPaneFrame* frame) override;
    void destroyAllPanes();

    std::vector<QKDockingPane*> collectPanes() const;
    static std::vector<QKDockingPaneFrame*> collectFrames(const DockLayoutNode* subtree);
    static DockLayoutNode* findLeaf(DockLayoutNode* subtree, const QKDockingPaneFrame* frame);
    static bool allPanesDockable(const DockLayoutNode* subtree);
    void adoptTree(DockLayoutNode* subtree);

    // The floating frame this manager lives in (null for a workspace's manager), and the floating
    // frames this manager owns, in creation order (a frame enters with its window and leaves with it).
    FloatingFrame* miniFrame() const { return miniFrame_; }
    void setMiniFrame(FloatingFrame* frame) { miniFrame_ = frame; }
    const std::vector<FloatingFrame*>& floats() const { return floats_; }
    void addFloat(FloatingFrame* frame);
    void removeFloat(FloatingFrame* frame);
    void syncFloatingCaption() override;

    DockLayoutNode* root() const { return root_.get(); }
    QKDockingPaneFrame* zoomedFrame() const override { return zoomed_; }
    void setZoomedFrame(QKDockingPaneFrame* frame) override;  // null ends the zoom
    int barThickness() const;
    DockLayoutNode* hitTestSplitter(platform::ui::POINT client) const;
    float ratioFromPoint(const DockLayoutNode* node, platform::ui::POINT client) const;
    platform::ui::RECT barRectForRatio(const DockLayoutNode* node, float ratio) const;
    bool draggingSplitter() const { return dragNode_ != nullptr; }
    platform::ui::HWND splitterGhost() const { return ghost_ != nullptr ? ghost_->hwnd() : nullptr; }
    D2DHwndSurface& surface() { return surface_; }

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

private:
    void layoutNode(DockLayoutNode* node, const platform::ui::RECT& rect, std::vector<QKDockingPaneFrame*>& moved,
                    platform::ui::HDWP& batch);
    void paint();
    void freeNode(DockLayoutNode* node);  // detaches and frees a node of this tree

    DockNodePtr root_;
    QKDockingPane* activePane_ = nullptr;
    D2DHwndSurface surface_;
    DockLayoutNode* dragNode_ = nullptr;
    float dragRatio_ = 0.5f;
    platform::ui::Window* ghost_ = nullptr;
    bool tearingDown_ = false;
    std::vector<QKDockingPaneFrame*> pendingFrames_;
    QKDockingPaneFrame* zoomed_ = nullptr;
    bool zoomApplied_ = false;
    FloatingFrame* miniFrame_ = nullptr;
    std::vector<FloatingFrame*> floats_;
};

// How floating frames for panes are made (set by the floating-frame code); without it nothing floats.
using FloatingFrameFactory = FloatingFrame* (*)(platform::ui::HWND owner, QKDockingManager& owning,
                                                const platform::ui::RECT& rect);
void setFloatingFrameFactory(FloatingFrameFactory make);

}  // namespace ui::docking
