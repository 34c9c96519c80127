#pragma once
// A pane frame: the window of one tab node. It holds panes as tabs, shows the active one over its
// content area and hides the others, and draws a rounded border with a caption line: the title for
// one pane, a scrolling tab strip for two or more, and the close, maximize and help buttons.

#include <vector>

#include "platform/ui/window.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/dock_frame_owner.h"
#include "ui/docking/docking_pane.h"

namespace ui::docking {

constexpr platform::ui::UINT kClosePaneMessage = 0x8102;

enum FramePart { PartNone = 0, PartCaption = 1, PartClose = 2, PartMaximize = 3, PartHelp = 4, PartTab = 5,
                 PartLeftArrow = 6, PartRightArrow = 7 };
struct FrameHit {
    int kind = PartNone;
    int index = -1;
    friend bool operator==(const FrameHit&, const FrameHit&) = default;
};

class QKDockingPaneFrame : public platform::ui::Window, public PaneHolder {
public:
    static QKDockingPaneFrame* createInManager(DockFrameOwner* manager);

    DockFrameOwner* manager() const { return manager_; }
    void setManager(DockFrameOwner* m) { manager_ = m; }
    const std::vector<QKDockingPane*>& panes() const { return panes_; }
    int activeIndex() const { return active_; }
    QKDockingPane* activePane() const;
    int firstVisibleTab() const { return firstVisible_; }
    void setFirstVisibleTab(int i);
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    bool captionMerged() const { return captionMerged_; }
    // Set by the floating frame that shows this frame's only pane in its own caption; lays out again.
    void setCaptionMerged(bool merged);

    void addPane(QKDockingPane* pane, bool activate);
    void removePane(QKDockingPane* pane) override;
    void selectTab(int index);
    void scrollTabs(int direction);
    void movePane(int from, int to);  // tab order
    void layoutPanes();
    void recalcLayout();
    FrameHit hitTest(platform::ui::POINT client) const;
    float measureTabText(const std::u16string& title);

    const platform::ui::RECT& captionRect() const { return caption_; }
    const platform::ui::RECT& contentRect() const { return content_; }
    const platform::ui::RECT& closeButton() const { return close_; }
    const platform::ui::RECT& maximizeButton() const { return maximize_; }
    const platform::ui::RECT& helpButton() const { return help_; }
    const std::vector<platform::ui::RECT>& tabRects() const { return tabRects_; }
    const std::vector<bool>& truncatedTabs() const { return truncated_; }
    bool leftArrowShown() const { return leftShown_; }
    bool rightArrowShown() const { return rightShown_; }
    const platform::ui::RECT& leftArrow() const { return leftArrow_; }
    const platform::ui::RECT& rightArrow() const { return rightArrow_; }

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
    void postNcDestroy() override;

private:
    QKDockingPaneFrame() = default;
    void paint();
    void onLButtonDown(platform::ui::POINT pt);
    void onMouseMove(platform::ui::POINT pt);
    void onLButtonUp(platform::ui::POINT pt);
    bool onLButtonDblClk(platform::ui::POINT pt);
    int scaled(int l) const;

    DockFrameOwner* manager_ = nullptr;
    std::vector<QKDockingPane*> panes_;
    int active_ = -1;
    int firstVisible_ = 0;
    bool highlighted_ = false;
    bool closing_ = false;
    D2DHwndSurface surface_;
    platform::ui::RECT caption_, content_, close_, maximize_, help_, leftArrow_, rightArrow_;
    std::vector<platform::ui::RECT> tabRects_;
    std::vector<bool> truncated_;
    bool leftShown_ = false, rightShown_ = false;
    FrameHit hot_, pressed_;
    bool leaveTracking_ = false;
    bool captionMerged_ = false;
    platform::ui::POINT pressPoint_;
    int draggedTab_ = -1;
};

// A drag of a pane out of its frame starts here (set by the drag-docking code); null: no drag docking.
void setPaneDragStarter(void (*start)(QKDockingPane* pane, platform::ui::POINT screen));
// Floats a pane on a caption double-click (set by the floating-frame code); null: the pane stays.
void setPaneFloater(void (*floater)(DockFrameOwner* manager, QKDockingPane* pane));

}  // namespace ui::docking
