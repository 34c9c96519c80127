#pragma once
// The pane host window: the window class of everything placed in the docking framework. It carries
// the pane's identity (type, id, link group, title), its docking flags and remembered floating sizes,
// and the operations through which frames, managers, the drag code, the layout writer and the
// registry talk to a pane. The framework never draws a pane; frames re-parent, move, show and hide it.
//
// A pane object belongs to its window: made on the heap by its factory, it deletes itself after the
// last message of its window. `livePanes` and `activeDockingPane` hold non-owning pointers. UI thread.

#include <string>
#include <vector>

#include <json/value.h>

#include "platform/ui/window.h"

namespace ui::docking {

using platform::ui::COLORREF;
using platform::ui::HWND;
using platform::ui::LPARAM;
using platform::ui::RECT;
using platform::ui::WPARAM;

class QKDockingPane;

// What holds a pane: a pane frame. The pane tells it when its window is being destroyed.
class PaneHolder {
public:
    virtual void removePane(QKDockingPane* pane) = 0;

protected:
    ~PaneHolder() = default;
};

class QKDockingPane : public platform::ui::Window {
public:
    QKDockingPane() = default;
    ~QKDockingPane() override;

    // Stores the title and id and creates the hidden child window (control id = pane id).
    bool create(const char16_t* title, HWND host, int paneId);

    int paneType() const { return paneType_; }
    void setPaneType(int t) { paneType_ = t; }
    int paneId() const { return paneId_; }
    // A new identity in its workspace: the id and the window's control id.
    void setPaneId(int id);
    int linkGroup() const { return linkGroup_; }
    void setLinkGroup(int g);  // calls onLinkGroupChanged when it changes
    bool dockable() const { return dockable_; }
    void setDockable(bool d) { dockable_ = d; }
    bool destroyed() const { return destroyed_; }
    const std::u16string& title() const { return title_; }
    // Renames the pane: window text, and the holding frame lays itself out again.
    void setTitle(const std::u16string& title);
    int floatWidth() const { return floatW_; }
    int floatHeight() const { return floatH_; }
    void setFloatSize(int w, int h) {
        floatW_ = w;
        floatH_ = h;
    }
    int minFloatWidth() const { return minFloatW_; }
    int minFloatHeight() const { return minFloatH_; }
    void setMinFloatSize(int w, int h) {
        minFloatW_ = w;
        minFloatH_ = h;
    }
    PaneHolder* frame() const { return frame_; }
    // Set by the frame that adds or removes the pane; runs onFrameChanged, and onFirstAttach once.
    void attachToFrame(PaneHolder* frame);

    // The operations frames, managers and the layout code call; the defaults are this class's own.
    virtual void onPaneCreated() {}
    virtual void onFirstAttach() {}
    virtual bool canClose() { return true; }
    virtual void closePane() { destroyWindow(); }
    virtual bool canMaximize() { return true; }
    virtual bool isSavedInLayout() { return true; }
    virtual COLORREF tabAccentColor();
    virtual void showHelp() {}
    virtual void adjustFloatRect(RECT& /*rect*/) {}
    virtual void saveFloatGeometry() {}
    virtual void onBeforeClose() {}
    virtual void onDockLayoutChanged() {}
    virtual void onThemeChanged(WPARAM w, LPARAM l);
    virtual void onDpiChangedAfterParent(WPARAM w, LPARAM l);
    virtual void onLinkGroupChanged() {}
    virtual void onFrameChanged() {}
    virtual void saveState(Json::Value& /*state*/) {}
    virtual void loadState(const Json::Value& /*state*/) {}

    platform::ui::LRESULT windowProc(platform::ui::UINT m, WPARAM w, LPARAM l) override;
    void postNcDestroy() override;

protected:
    // WM_CREATE and WM_DESTROY of this level; a derived pane's own handlers call them.
    platform::ui::LRESULT onCreateMessage(WPARAM w, LPARAM l);
    void onDestroyMessage();

private:
    int paneType_ = 0;
    int paneId_ = 0;
    int linkGroup_ = 0;
    bool dockable_ = true;
    bool firstAttachDone_ = false;
    bool destroyed_ = false;
    bool created_ = false;
    bool creating_ = false;  // inside create: a window that dies now is freed by the creator
    std::u16string title_;
    int floatW_ = 0, floatH_ = 0;
    int minFloatW_ = 0, minFloatH_ = 0;
    PaneHolder* frame_ = nullptr;
};

// The panes whose windows exist, in creation order.
std::vector<QKDockingPane*>& livePanes();
// The pane activated last, or null.
QKDockingPane*& activeDockingPane();

// Lays out and repaints the holder after a title change (set by the frame code).
void setPaneTitleChangedHook(void (*hook)(QKDockingPane*));

}  // namespace ui::docking
