/*
 * Ties a pane object to the life of its window. WM_CREATE enters the pane in the live list and
 * registers it with the theme manager; WM_DESTROY undoes both and tells the holder, and
 * postNcDestroy then frees the object. Changes of id, title, link group and frame are stored first
 * and passed on afterwards, so callbacks see the new value.
 */
#include "ui/docking/docking_pane.h"

#include <algorithm>

#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

namespace pui = platform::ui;

namespace {
constexpr const char* kPaneClass = "QKDockingPane";
void (*g_titleChangedHook)(QKDockingPane*) = nullptr;
}  // namespace

// Callers get the list itself, which shrinks as panes die, so a loop that may destroy panes should
// walk a copy.
std::vector<QKDockingPane*>& livePanes() {
    static std::vector<QKDockingPane*> panes;
    return panes;
}

QKDockingPane*& activeDockingPane() {
    static QKDockingPane* active = nullptr;
    return active;
}

void setPaneTitleChangedHook(void (*hook)(QKDockingPane*)) { g_titleChangedHook = hook; }

QKDockingPane::~QKDockingPane() {
    // A pane freed without its window having died (a failed create) must leave no pointer behind.
    auto& live = livePanes();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // onDestroyMessage leaves this pointer alone, so until the object is freed it can name a pane
    // whose destroyed() is already true.
    if (activeDockingPane() == this) activeDockingPane() = nullptr;
}

bool QKDockingPane::create(const char16_t* title, HWND host, int paneId) {
    title_ = title != nullptr ? std::u16string(title) : std::u16string();
    paneId_ = paneId;
    if (!pui::IsClassRegistered(kPaneClass)) pui::RegisterClass(pui::WNDCLASS{kPaneClass, pui::CS_DBLCLKS, nullptr, nullptr});
    creating_ = true;
    const bool made = Window::create(kPaneClass, title_, pui::WS_CHILD | pui::WS_CLIPSIBLINGS | pui::WS_CLIPCHILDREN,
                                     0, RECT{0, 0, 10, 10}, host, static_cast<pui::UINT>(paneId));
    creating_ = false;
    return made;
}

void QKDockingPane::setPaneId(int id) {
    paneId_ = id;
    if (hwnd() != nullptr) pui::SetDlgCtrlID(hwnd(), id);
}

void QKDockingPane::setLinkGroup(int g) {
    if (g == linkGroup_) return;
    linkGroup_ = g;
    onLinkGroupChanged();
}

void QKDockingPane::setTitle(const std::u16string& title) {
    title_ = title;
    if (hwnd() != nullptr) pui::SetWindowTextW(hwnd(), title_.c_str());
    if (frame_ != nullptr && g_titleChangedHook != nullptr) g_titleChangedHook(this);
}

void QKDockingPane::attachToFrame(PaneHolder* frame) {
    frame_ = frame;
    // The flag is set before the call, so attaching again from inside onFirstAttach cannot repeat
    // it. Attaching to A, then null, then B runs onFirstAttach once and onFrameChanged three
    // times.
    if (frame != nullptr && !firstAttachDone_) {
        firstAttachDone_ = true;
        onFirstAttach();
    }
    onFrameChanged();
}

COLORREF QKDockingPane::tabAccentColor() { return QKThemeManager::instance().current().accent; }

void QKDockingPane::onThemeChanged(WPARAM, LPARAM) { pui::InvalidateRect(hwnd(), nullptr, true); }

void QKDockingPane::onDpiChangedAfterParent(WPARAM, LPARAM) { pui::InvalidateRect(hwnd(), nullptr, true); }

pui::LRESULT QKDockingPane::onCreateMessage(WPARAM w, LPARAM l) {
    // Refusing here leaves created_ false and the pane in no list, so there is nothing to undo.
    if (defWindowProc(pui::WM_CREATE, w, l) == -1) return -1;
    auto& live = livePanes();
    if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
    QKThemeManager::instance().registerWindow(hwnd());
    created_ = true;
    return 0;
}

void QKDockingPane::onDestroyMessage() {
    destroyed_ = true;
    QKThemeManager::instance().unregisterWindow(hwnd());
    auto& live = livePanes();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (PaneHolder* f = frame_) {
        // Cleared before the call, so frame() is already null while the holder removes the pane.
        frame_ = nullptr;
        f->removePane(this);
    }
}

pui::LRESULT QKDockingPane::windowProc(pui::UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case pui::WM_CREATE:
            return onCreateMessage(w, l);
        case pui::WM_DESTROY:
            onDestroyMessage();
            return defWindowProc(m, w, l);
        case kThemeChangedMessage:
            onThemeChanged(w, l);
            return 0;
        case pui::WM_DPICHANGED_AFTERPARENT:
            onDpiChangedAfterParent(w, l);
            return 0;
        default:
            return defWindowProc(m, w, l);
    }
}

// A pane whose creation failed (its window refused WM_CREATE or died before create returned) is freed
// by its creator, not here.
void QKDockingPane::postNcDestroy() {
    // Both flags are needed: a refused WM_CREATE leaves created_ false, while a window that dies
    // later inside create has created_ true but creating_ still set.
    if (created_ && !creating_) delete this;
}

}  // namespace ui::docking
