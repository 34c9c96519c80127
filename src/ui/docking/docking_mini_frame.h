#pragma once
// The floating frame: a borderless top-level tool window with its own border, caption and buttons.
//
// For panes it embeds a docking manager of its own (so a float can hold a whole layout of pane frames)
// and belongs to a workspace's manager, whose floats list holds it; holding a single pane it shows that
// pane's title and buttons in its own caption and the pane frame hides its caption. For a floated-out
// workspace it hosts that workspace's manager and reports caption drags and closing to the workspace.
// It moves itself while dragged for docking, resizes through a click-through outline window (the
// resize tracker) and maximizes over its monitor's work area.
//
// The object lives on the heap and deletes itself after its window is gone; a creation that fails
// leaves the object to its caller. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/window.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/docking_manager.h"
#include "ui/docking/floating_frame.h"

namespace ui::docking {

constexpr platform::ui::UINT kCloseEmptyFloatMessage = 0x8104;

// The outline of the rectangle a floating frame gets while it is resized: transparent, click-through
// and top-most.
class QKResizeTrackerWnd : public platform::ui::Window {
public:
    bool create(platform::ui::HWND parent);
    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
};

class QKDockingMiniFrame : public platform::ui::Window, public FloatingFrame {
public:
    enum Button { ButtonNone = 0, ButtonCaption = 1, ButtonClose = 2, ButtonMaximize = 3, ButtonHelp = 4 };

    QKDockingMiniFrame();
    ~QKDockingMiniFrame() override;

    bool createForPanes(platform::ui::HWND owner, QKDockingManager* owningManager, const platform::ui::RECT& rect);
    bool createForWorkspace(platform::ui::HWND owner, QKDockingManager* workspaceManager,
                            const platform::ui::RECT& rect, const std::u16string& title);

    // Workspace mode: the frame was closed, is dragged by its caption, was dropped (screen points).
    std::function<void()> onClosed;
    std::function<void(platform::ui::POINT)> onDragged;
    std::function<void(platform::ui::POINT)> onDropped;
    // The frame object is going (its window was destroyed, with its owner's for example).
    std::function<void()> onGone;

    QKDockingManager& ownManager() { return own_; }
    platform::ui::HWND frameWindow() const override { return hwnd(); }
    QKDockingManager* hostedManager() const override { return hosted_; }
    QKDockingManager* owningManager() const override { return owning_; }
    void setBeingDragged(bool dragged) override { beingDragged = dragged; }
    bool workspaceMode() const { return workspaceMode_; }
    bool singlePaneShown() const { return singlePane_; }
    bool maximized() const { return maximized_; }
    const platform::ui::RECT& restoreRect() const { return restoreRect_; }
    bool resizing() const { return resizeEdge_ != 0; }
    platform::ui::HWND trackerWindow() const { return tracker_ ? tracker_->hwnd() : nullptr; }

    bool simpleCaption = false;
    bool helpInSimpleCaption = false;
    bool fixedSize = false;
    bool beingDragged = false;

    void recalcLayout();
    void fitHostedManager();
    void syncCaption() override;
    std::u16string captionText() const;
    // Workspace mode: the workspace was renamed; the caption and the window title follow.
    void setWorkspaceTitle(const std::u16string& title);
    // The single pane the frame shows in its caption, or null.
    QKDockingPane* singlePane() const override;
    void toggleMaximize() override;
    void closeFrame();

    int hitTestButtons(platform::ui::POINT client) const;
    int hitTestResizeEdge(platform::ui::POINT client) const;
    bool beginResize(int edge);
    platform::ui::RECT trackedRect(platform::ui::POINT cursor) const;
    void endResize(bool apply);
    int minTrackWidth() const;
    int minTrackHeight() const;

    const platform::ui::RECT& captionRect() const { return caption_; }
    const platform::ui::RECT& contentRect() const { return content_; }
    const platform::ui::RECT& closeButton() const { return close_; }
    const platform::ui::RECT& maximizeButton() const { return maximize_; }
    const platform::ui::RECT& helpButton() const { return help_; }

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
    void postNcDestroy() override;

private:
    bool createWindow(platform::ui::HWND owner, const platform::ui::RECT& rect, const std::u16string& text);
    int scaled(int l) const;
    void paint();
    void onLButtonDown(platform::ui::POINT pt);
    void onMouseMove(platform::ui::POINT pt);
    void onLButtonUp(platform::ui::POINT pt);
    void moveKeepingOffset(platform::ui::POINT screen, platform::ui::POINT offset);

    QKDockingManager own_;
    QKDockingManager* hosted_ = nullptr;
    QKDockingManager* owning_ = nullptr;
    bool workspaceMode_ = false;
    std::u16string title_;
    platform::ui::HWND ownerWindow_ = nullptr;
    bool workspaceCaptionDrag_ = false;
    platform::ui::POINT grabOffset_{};
    D2DHwndSurface surface_;
    bool singlePane_ = false;
    bool maximized_ = false;
    bool closePosted_ = false;
    bool syncing_ = false;
    bool leaveTracking_ = false;
    bool created_ = false;
    bool destroying_ = false;
    platform::ui::RECT restoreRect_{};
    platform::ui::RECT caption_{}, close_{}, maximize_{}, help_{}, content_{};
    int hot_ = ButtonNone, pressed_ = ButtonNone;
    platform::ui::POINT pressPoint_{};
    int resizeEdge_ = 0;
    platform::ui::POINT resizeStartCursor_{};
    platform::ui::RECT resizeStartRect_{};
    std::unique_ptr<QKResizeTrackerWnd> tracker_;
};

// Every floating frame is one of these.
inline QKDockingMiniFrame* asMiniFrame(FloatingFrame* f) { return static_cast<QKDockingMiniFrame*>(f); }

// Makes managers float panes in these frames, pane frames float panes on a caption double-click (or
// maximize the floating frame they are in) and start drag docking when a tab or caption is dragged out.
// Idempotent; the workspace list calls it when it is made.
void installFloatingFrames();

namespace testing {
// The next `count` floating frames fail to be created (tests of the failure paths).
void failNextMiniFrames(int count);
}  // namespace testing

}  // namespace ui::docking
