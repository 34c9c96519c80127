/*
 * Implements a floating window for docked panes: it draws its own borders, caption and buttons,
 * hosts one docking manager in the remaining space, and turns raw mouse messages into resizes,
 * drags and clicks. In pane mode it embeds that manager and closes once its tree is empty; in
 * workspace mode it hosts a manager passed in and reports closing and dragging through callbacks.
 * recalcLayout computes the rectangles that fitHostedManager, hit testing and painting then read.
 * During a resize a separate outline window shows the pending size, and the frame itself changes
 * on release.
 */
#include "ui/docking/docking_mini_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/layered.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "ui/docking/caption_buttons.h"
#include "ui/docking/dock_drag.h"
#include "ui/docking/docking_pane.h"
#include "ui/docking/pane_frame.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;

namespace {

constexpr const char* kMiniFrameClass = "QKDockingMiniFrame";
constexpr const char* kTrackerClass = "QKResizeTrackerWnd";
constexpr pui::DWORD TME_LEAVE = 0x00000002;
constexpr pui::DWORD DWMWA_WINDOW_CORNER_PREFERENCE = 33, DWMWCP_ROUND = 2;
constexpr int IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645;
constexpr uintptr_t kGeometryTimer = 1;
// Colour made transparent in the tracker window. Its paint first fills the whole client area with
// this value, so what remains visible is the accent border drawn afterwards.
constexpr pui::COLORREF kTrackerKey = pui::RGB(1, 2, 3);
int g_failNext = 0;

bool movesLeft(int e) { return e == pui::HTLEFT || e == pui::HTTOPLEFT || e == pui::HTBOTTOMLEFT; }
bool movesRight(int e) { return e == pui::HTRIGHT || e == pui::HTTOPRIGHT || e == pui::HTBOTTOMRIGHT; }
bool movesTop(int e) { return e == pui::HTTOP || e == pui::HTTOPLEFT || e == pui::HTTOPRIGHT; }
bool movesBottom(int e) { return e == pui::HTBOTTOM || e == pui::HTBOTTOMLEFT || e == pui::HTBOTTOMRIGHT; }

// Every pane frame of the manager's tree.
std::vector<QKDockingPaneFrame*> framesOf(const QKDockingManager* m) {
    return m != nullptr ? QKDockingManager::collectFrames(m->root()) : std::vector<QKDockingPaneFrame*>{};
}

// Returns null on failure and frees the object here, since a frame whose creation failed does not
// delete itself. After success the frame is deleted when its window goes.
FloatingFrame* makeFloatForPanes(pui::HWND owner, QKDockingManager& owning, const RECT& rect) {
    auto* mini = new QKDockingMiniFrame;
    if (mini->createForPanes(owner, &owning, rect)) return mini;
    delete mini;
    return nullptr;
}

// A caption double-click: inside a floating frame it maximizes that frame, elsewhere it floats the pane.
void floatFromCaption(DockFrameOwner* owner, QKDockingPane* pane) {
    // The cast is unchecked, so this hook relies on being called with an owner that is a
    // QKDockingManager.
    auto* m = static_cast<QKDockingManager*>(owner);
    if (FloatingFrame* mini = m->miniFrame()) {
        mini->toggleMaximize();
        return;
    }
    m->floatPane(pane, RECT{}, true);
}

}  // namespace

// Connects frame creation, caption double-clicks and pane dragging to their handlers. It has to
// run before the first pane is floated, because the manager makes its floating frames through this
// factory.
void installFloatingFrames() {
    setFloatingFrameFactory(&makeFloatForPanes);
    setPaneFloater(&floatFromCaption);
    setPaneDragStarter(&beginPaneDrag);
}

namespace testing {
// Sets how many coming createWindow calls return false before a window is attempted: with 2, the
// next two fail and the third goes ahead.
void failNextMiniFrames(int count) { g_failNext = count; }
}  // namespace testing

// ---- resize tracker --------------------------------------------------------------------------------

bool QKResizeTrackerWnd::create(pui::HWND parent) {
    if (!pui::IsClassRegistered(kTrackerClass)) pui::RegisterClass(pui::WNDCLASS{kTrackerClass, 0, nullptr, nullptr});
    // The tracker starts as a hidden 1 by 1 popup, and beginResize places and shows it. Its styles
    // keep it from taking activation or mouse input, because the frame being resized holds the
    // capture and reads the drag.
    if (!Window::create(kTrackerClass, u"", pui::WS_POPUP,
                        pui::WS_EX_NOACTIVATE | pui::WS_EX_LAYERED | pui::WS_EX_TOPMOST | pui::WS_EX_TOOLWINDOW |
                            pui::WS_EX_TRANSPARENT,
                        RECT{0, 0, 1, 1}, parent))
        return false;
    pui::SetLayeredWindowAttributes(hwnd(), kTrackerKey, 255, pui::LWA_COLORKEY);
    return true;
}

pui::LRESULT QKResizeTrackerWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    switch (m) {
        case pui::WM_PAINT: {
            pui::PaintScope ps(hwnd());
            RECT rc;
            pui::GetClientRect(hwnd(), &rc);
            gfx::DC& dc = ps.dc();
            dc.FillRect(rc, getThemeSolidBrush(kTrackerKey));
            const int b = std::max(1, scaleForWindow(2, hwnd()));
            // Cutting the interior out of the clip region turns the second fill into a border b
            // pixels wide. With b = 2 in a 100 by 50 window, the area from (2,2) to (98,48) keeps
            // the key colour.
            dc.ExcludeClipRect(rc.left + b, rc.top + b, rc.right - b, rc.bottom - b);
            dc.FillRect(rc, getThemeSolidBrush(QKThemeManager::instance().current().accent));
            return 0;
        }
        case pui::WM_SIZE:
            // Growing the window moves its right or bottom border, so the whole area is repainted;
            // otherwise the old border line would stay inside the new outline.
            pui::InvalidateRect(hwnd(), nullptr, false);
            return defWindowProc(m, w, l);
        case pui::WM_ERASEBKGND:
            return 1;
        default:
            return defWindowProc(m, w, l);
    }
}

// ---- floating frame --------------------------------------------------------------------------------

QKDockingMiniFrame::QKDockingMiniFrame() = default;

QKDockingMiniFrame::~QKDockingMiniFrame() {
    if (hwnd() != nullptr) destroyWindow();
    if (onGone) onGone();
}

void QKDockingMiniFrame::postNcDestroy() {
    // A window refused during WM_CREATE is also torn down, with created_ still false. Deleting the
    // object then would clash with the delete in makeFloatForPanes.
    if (created_) delete this;
}

int QKDockingMiniFrame::scaled(int l) const { return scaleForWindow(l, hwnd()); }

bool QKDockingMiniFrame::createWindow(pui::HWND owner, const RECT& rect, const std::u16string& text) {
    if (g_failNext > 0) {
        --g_failNext;
        return false;
    }
    if (!pui::IsClassRegistered(kMiniFrameClass))
        pui::RegisterClass(pui::WNDCLASS{kMiniFrameClass, pui::CS_DBLCLKS, nullptr, nullptr});
    if (!create(kMiniFrameClass, text, pui::WS_POPUP | pui::WS_THICKFRAME | pui::WS_CLIPSIBLINGS | pui::WS_CLIPCHILDREN,
                pui::WS_EX_TOOLWINDOW, rect, owner))
        return false;
    created_ = true;
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE again; the 0 returned there extends the
    // client area over the thick frame, which leaves borders and caption to paint().
    pui::SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
                      pui::SWP_NOMOVE | pui::SWP_NOSIZE | pui::SWP_NOZORDER | pui::SWP_NOACTIVATE | pui::SWP_FRAMECHANGED);
    return true;
}

bool QKDockingMiniFrame::createForPanes(pui::HWND owner, QKDockingManager* owningManager, const RECT& rect) {
    // These fields are set before createWindow because WM_CREATE arrives inside that call and uses
    // them to create the embedded manager and register with the owning one.
    owning_ = owningManager;
    hosted_ = &own_;
    workspaceMode_ = false;
    return createWindow(owner, rect, u"");
}

bool QKDockingMiniFrame::createForWorkspace(pui::HWND owner, QKDockingManager* workspaceManager, const RECT& rect,
                                            const std::u16string& title) {
    if (workspaceManager == nullptr) return false;
    workspaceMode_ = true;
    hosted_ = workspaceManager;
    owning_ = nullptr;
    title_ = title;
    // Kept as the target for forwarded active-pane messages, since a workspace frame has no owning
    // manager to derive it from.
    ownerWindow_ = owner;
    return createWindow(owner, rect, title);
}

void QKDockingMiniFrame::recalcLayout() {
    RECT rc{};
    if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &rc);
    // Example with scaled() returning its input and a 300 by 200 client area: i is 4, the caption
    // spans (4,4) to (296,28) and the content (4,28) to (296,196). With several panes the content
    // shrinks by 4 more on each side. The close button lies at x 276 to 292, maximize at 256 to
    // 272 and help at 236 to 252.
    const int i = scaled(1) + scaled(3);
    caption_ = RECT{rc.left + i, rc.top + i, rc.right - i, std::min(rc.top + i + scaled(24), rc.bottom - i)};
    content_ = RECT{rc.left + i, caption_.bottom, rc.right - i, rc.bottom - i};
    if (!singlePane_) pui::InflateRect(content_, -scaled(4), -scaled(4));
    const int s = scaled(16), g = scaled(4);
    const int top = caption_.top + (pui::Height(caption_) - s) / 2;
    close_ = RECT{caption_.right - g - s, top, caption_.right - g, top + s};
    auto nextLeft = [&](const RECT& r) { return RECT{r.left - g - s, top, r.left - g, top + s}; };
    // An empty rectangle means the button is absent; hit testing and painting both test for that.
    maximize_ = help_ = RECT{};
    if (!simpleCaption) {
        maximize_ = nextLeft(close_);
        if (!workspaceMode_) help_ = nextLeft(maximize_);
    } else if (helpInSimpleCaption && !workspaceMode_) {
        // Without a maximize button, help moves into the slot directly left of close.
        help_ = nextLeft(close_);
    }
}

void QKDockingMiniFrame::fitHostedManager() {
    if (hosted_ == nullptr || hosted_->hwnd() == nullptr || hwnd() == nullptr) return;
    RECT now;
    pui::GetWindowRect(hosted_->hwnd(), &now);
    POINT tl{now.left, now.top}, br{now.right, now.bottom};
    pui::ScreenToClient(hwnd(), &tl);
    pui::ScreenToClient(hwnd(), &br);
    // Nothing is moved when the manager already fills content_, which spares it a needless layout
    // and repaint.
    if (RECT{tl.x, tl.y, br.x, br.y} == content_) return;
    pui::SetWindowPos(hosted_->hwnd(), nullptr, content_.left, content_.top, std::max(0, pui::Width(content_)),
                      std::max(0, pui::Height(content_)), pui::SWP_NOZORDER | pui::SWP_NOACTIVATE | pui::SWP_NOCOPYBITS);
}

// Computed from the current tree, whereas the singlePane_ field holds the answer as of the last
// syncCaption. The difference between the two tells syncCaption that the layout must change.
QKDockingPane* QKDockingMiniFrame::singlePane() const {
    const std::vector<QKDockingPaneFrame*> frames = framesOf(hosted_);
    if (frames.size() != 1 || frames[0]->panes().size() != 1) return nullptr;
    return frames[0]->panes()[0];
}

void QKDockingMiniFrame::syncCaption() {
    // Telling pane frames about their captions or moving the manager may lead back here, so
    // syncing_ stops nested calls. destroying_ stops calls made while the tree is taken apart in
    // WM_DESTROY.
    if (hwnd() == nullptr || syncing_ || destroying_) return;
    syncing_ = true;
    if (workspaceMode_) {
        for (QKDockingPaneFrame* f : framesOf(hosted_)) f->setCaptionMerged(false);
        if (singlePane_) {
            singlePane_ = false;
            recalcLayout();
            fitHostedManager();
        }
        pui::InvalidateRect(hwnd(), nullptr, false);
    } else if (hosted_->root() == nullptr) {
        if (!closePosted_) {
            // One close message is pending at a time. Posting it lets the calls now on the stack
            // return before the frame destroys and deletes itself.
            closePosted_ = true;
            pui::PostMessage(hwnd(), kCloseEmptyFloatMessage, 0, 0);
        }
    } else {
        const bool single = singlePane() != nullptr;
        for (QKDockingPaneFrame* f : framesOf(hosted_)) f->setCaptionMerged(single);
        if (single != singlePane_) {
            // Must change before recalcLayout, which reads it to decide on the extra margin around
            // the content.
            singlePane_ = single;
            recalcLayout();
            fitHostedManager();
        }
        pui::SetWindowTextW(hwnd(), captionText().c_str());
        pui::InvalidateRect(hwnd(), nullptr, false);
    }
    syncing_ = false;
}

void QKDockingMiniFrame::setWorkspaceTitle(const std::u16string& title) {
    // Pane floats ignore this, because their caption is derived from the tree.
    if (!workspaceMode_) return;
    title_ = title;
    if (hwnd() == nullptr) return;
    pui::SetWindowTextW(hwnd(), captionText().c_str());
    pui::InvalidateRect(hwnd(), nullptr, false);
}

std::u16string QKDockingMiniFrame::captionText() const {
    if (workspaceMode_) return title_;
    if (QKDockingPane* p = singlePane()) return p->title();
    // Joins the title of the active pane of each pane frame: two frames showing A and B give "A |
    // B". Frames without an active pane are skipped, and a fixed name is used when no text
    // results.
    std::u16string text;
    for (QKDockingPaneFrame* f : framesOf(hosted_)) {
        QKDockingPane* a = f->activePane();
        if (a == nullptr) continue;
        if (!text.empty()) text += u" | ";
        text += a->title();
    }
    return text.empty() ? std::u16string(u"Kestrune") : text;
}

void QKDockingMiniFrame::toggleMaximize() {
    if (hwnd() == nullptr) return;
    // The active pane's veto applies in both directions, so it also blocks restoring a maximized
    // frame.
    if (hosted_ != nullptr && hosted_->activePane() != nullptr && !hosted_->activePane()->canMaximize()) return;
    RECT target;
    if (maximized_) {
        target = restoreRect_;
    } else {
        pui::MONITORINFOEXW mi{};
        RECT wr;
        pui::GetWindowRect(hwnd(), &wr);
        // Leaving before restoreRect_ and maximized_ are written keeps the state consistent when
        // the monitor cannot be queried.
        if (!pui::GetMonitorInfoW(pui::MonitorFromRect(&wr, pui::MONITOR_DEFAULTTONEAREST), &mi)) return;
        restoreRect_ = wr;
        target = mi.rcWork;
    }
    // Flipped before the window is resized, because WM_SIZE repaints at once and the maximize
    // button is drawn from this flag.
    maximized_ = !maximized_;
    pui::SetWindowPos(hwnd(), nullptr, target.left, target.top, pui::Width(target), pui::Height(target),
                      pui::SWP_NOZORDER | pui::SWP_NOACTIVATE | pui::SWP_NOCOPYBITS);
    pui::InvalidateRect(hwnd(), nullptr, false);
}

void QKDockingMiniFrame::closeFrame() {
    if (workspaceMode_) {
        if (onClosed) onClosed();
        return;
    }
    // collectPanes returns its own list, so closing panes does not disturb the loop. A pane that
    // refuses to close stays in the tree, and the frame then stays open too.
    for (QKDockingPane* p : hosted_->collectPanes()) {
        if (p->hwnd() == nullptr || !p->canClose()) continue;
        p->onBeforeClose();
        p->closePane();
    }
    // If the last pane is gone, this call finds the tree empty and posts the message that destroys
    // the frame.
    syncCaption();
}

int QKDockingMiniFrame::hitTestButtons(POINT p) const {
    if (pui::PtInRect(close_, p)) return ButtonClose;
    if (!pui::IsRectEmpty(maximize_) && pui::PtInRect(maximize_, p)) return ButtonMaximize;
    if (!pui::IsRectEmpty(help_) && pui::PtInRect(help_, p)) return ButtonHelp;
    // Tested last because the buttons lie inside the caption rectangle.
    if (pui::PtInRect(caption_, p)) return ButtonCaption;
    return ButtonNone;
}

int QKDockingMiniFrame::hitTestResizeEdge(POINT p) const {
    if (fixedSize || maximized_ || hwnd() == nullptr) return 0;
    RECT rc;
    pui::GetClientRect(hwnd(), &rc);
    if (!pui::PtInRect(rc, p)) return 0;
    // Corners are tested before plain sides. With d = 6 and a 300 by 200 client area, (297,198) is
    // near both right and bottom and gives HTBOTTOMRIGHT, while (150,3) gives HTTOP.
    const int d = scaled(6);
    const bool top = p.y < rc.top + d, left = p.x < rc.left + d, right = p.x >= rc.right - d,
               bottom = p.y >= rc.bottom - d;
    if (top && left) return pui::HTTOPLEFT;
    if (top && right) return pui::HTTOPRIGHT;
    if (!left && !right) return top ? pui::HTTOP : bottom ? pui::HTBOTTOM : 0;
    if (right) return bottom ? pui::HTBOTTOMRIGHT : pui::HTRIGHT;
    return bottom ? pui::HTBOTTOMLEFT : pui::HTLEFT;
}

// Takes the largest minimum among the hosted panes, at least 140, and scales once at the end:
// panes asking for 120 and 200 give scaled(200).
int QKDockingMiniFrame::minTrackWidth() const {
    int w = 140;
    if (hosted_ != nullptr)
        for (QKDockingPane* p : hosted_->collectPanes()) w = std::max(w, p->minFloatWidth());
    return scaled(w);
}

int QKDockingMiniFrame::minTrackHeight() const {
    int h = 80;
    if (hosted_ != nullptr)
        for (QKDockingPane* p : hosted_->collectPanes()) h = std::max(h, p->minFloatHeight());
    return scaled(h);
}

bool QKDockingMiniFrame::beginResize(int edge) {
    resizeEdge_ = edge;
    pui::GetCursorPos(&resizeStartCursor_);
    pui::GetWindowRect(hwnd(), &resizeStartRect_);
    // The tracker is created on the first resize and then reused, hidden in between.
    if (!tracker_) {
        tracker_ = std::make_unique<QKResizeTrackerWnd>();
        if (!tracker_->create(hwnd())) {
            tracker_.reset();
            // A non-zero edge marks a running resize, so it is cleared again when no outline can
            // be shown.
            resizeEdge_ = 0;
            return false;
        }
    }
    const RECT& r = resizeStartRect_;
    pui::SetWindowPos(tracker_->hwnd(), pui::HWND_TOPMOST, r.left, r.top, pui::Width(r), pui::Height(r),
                      pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
    pui::SetCapture(hwnd());
    return true;
}

RECT QKDockingMiniFrame::trackedRect(POINT cursor) const {
    // Each result is worked out from the rectangle and cursor position stored at the start, so
    // rounding or clamping in one mouse move does not carry over into the next.
    RECT r = resizeStartRect_;
    const int dx = cursor.x - resizeStartCursor_.x, dy = cursor.y - resizeStartCursor_.y;
    const int e = resizeEdge_;
    if (movesLeft(e)) r.left += dx;
    if (movesRight(e)) r.right += dx;
    if (movesTop(e)) r.top += dy;
    if (movesBottom(e)) r.bottom += dy;
    const int mw = minTrackWidth(), mh = minTrackHeight();
    if (pui::Width(r) < mw) {
        // The dragged side gives way and the opposite one stays put. Dragging the left edge of a
        // frame spanning 100 to 400 by 250 gives left = 350; with a minimum of 140 it is set back
        // to 260.
        if (movesLeft(e)) r.left = r.right - mw;
        else r.right = r.left + mw;
    }
    if (pui::Height(r) < mh) {
        if (movesTop(e)) r.top = r.bottom - mh;
        else r.bottom = r.top + mh;
    }
    return r;
}

void QKDockingMiniFrame::endResize(bool apply) {
    POINT cursor;
    pui::GetCursorPos(&cursor);
    const RECT r = trackedRect(cursor);
    // Cleared after trackedRect, which needs the edge, and before ReleaseCapture, whose
    // WM_CAPTURECHANGED would otherwise start a second endResize.
    resizeEdge_ = 0;
    if (tracker_ && tracker_->hwnd() != nullptr) pui::ShowWindow(tracker_->hwnd(), pui::SW_HIDE);
    if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
    if (apply && !(r == resizeStartRect_))
        pui::SetWindowPos(hwnd(), nullptr, r.left, r.top, pui::Width(r), pui::Height(r),
                          pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
}

// Places the window so the grabbed point stays under the cursor: cursor (500,300) with offset
// (40,10) puts the top left corner at (460,290).
void QKDockingMiniFrame::moveKeepingOffset(POINT screen, POINT offset) {
    pui::SetWindowPos(hwnd(), nullptr, screen.x - offset.x, screen.y - offset.y, 0, 0,
                      pui::SWP_NOSIZE | pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
}

void QKDockingMiniFrame::paint() {
    pui::PaintScope ps(hwnd());
    // Laying out again here keeps the drawn buttons and the hit-test rectangles in step, even if a
    // caption flag changed since the last resize.
    recalcLayout();
    const ThemePalette& theme = QKThemeManager::instance().current();
    if (!surface_.ensureTarget(hwnd())) {
        pui::InvalidateRect(hwnd(), nullptr, false);
        return;
    }
    gfx::DeviceContext* t = surface_.target();
    RECT rc;
    pui::GetClientRect(hwnd(), &rc);
    const unsigned dpi = windowDpi(hwnd());
    const float fontSize = theme.frameFontSize * static_cast<float>(dpi) / 96.0f;
    t->BeginDraw();
    t->SetAntialiasMode(gfx::AntialiasMode::Aliased);
    auto fill = [&](const RECT& r, pui::COLORREF c) {
        if (auto* b = surface_.brush(c)) t->FillRectangle(rectF(r), *b);
    };
    fill(rc, theme.floatOuterBorder);
    RECT inner = rc;
    pui::InflateRect(inner, -scaled(1), -scaled(1));
    fill(inner, theme.floatInnerBorder);
    // The 1 and 3 unit bands add up to the inset that recalcLayout uses for the caption and
    // content.
    pui::InflateRect(inner, -scaled(3), -scaled(3));
    fill(inner, theme.dockBackground);
    fill(caption_, theme.floatCaptionBackground);
    // The title ends before the leftmost button present. With button left edges at 276, 256 and
    // 236, textRight is 236.
    int textRight = close_.left;
    if (!pui::IsRectEmpty(maximize_)) textRight = std::min(textRight, static_cast<int>(maximize_.left));
    if (!pui::IsRectEmpty(help_)) textRight = std::min(textRight, static_cast<int>(help_.left));
    if (gfx::TextFormat* f = surface_.textFormat(theme.faceName, fontSize, false, true)) {
        f->SetTextAlignment(gfx::TextAlignment::Leading);
        const RECT tr{caption_.left + scaled(6), caption_.top, textRight - scaled(6), caption_.bottom};
        if (auto* br = surface_.brush(theme.floatCaptionText))
            t->DrawText(captionText(), *f, rectF(tr), *br, gfx::DrawTextOptions::Clip);
    }
    drawCaptionButtons(surface_, theme, CaptionButtons{close_, maximize_, help_}, hot_, pressed_, maximized_, dpi,
                       fontSize);
    if (surface_.endDraw()) surface_.present(ps);
}

void QKDockingMiniFrame::onLButtonDown(POINT pt) {
    // Edges win over the caption, since the two overlap: at scale 1 the caption starts at y = 4
    // while the top edge reaches through y = 5.
    if (const int edge = hitTestResizeEdge(pt)) {
        beginResize(edge);
        return;
    }
    pressed_ = hitTestButtons(pt);
    pressPoint_ = pt;
    if (pressed_ != ButtonNone) pui::SetCapture(hwnd());
    pui::InvalidateRect(hwnd(), nullptr, false);
}

void QKDockingMiniFrame::onMouseMove(POINT pt) {
    POINT screen = pt;
    pui::ClientToScreen(hwnd(), &screen);
    const bool captured = pui::GetCapture() == hwnd();
    // The running modes are checked in order, and each returns, so hover tracking is skipped
    // during a drag or resize. A docking drag comes first.
    if (dockDragActive() && dockDrag().frame == this) {
        moveKeepingOffset(screen, dockDrag().grabOffset);
        updateFrameDrag(screen);
        return;
    }
    if (workspaceCaptionDrag_ && captured) {
        moveKeepingOffset(screen, grabOffset_);
        if (onDragged) onDragged(screen);
        return;
    }
    if (resizeEdge_ != 0 && captured && tracker_) {
        const RECT r = trackedRect(screen);
        pui::SetWindowPos(tracker_->hwnd(), pui::HWND_TOPMOST, r.left, r.top, pui::Width(r), pui::Height(r),
                          pui::SWP_NOACTIVATE | pui::SWP_SHOWWINDOW);
        return;
    }
    if (pressed_ == ButtonCaption && captured) {
        // Until the cursor has moved beyond the system drag distance on either axis, the press
        // still counts as a click.
        if (std::abs(pt.x - pressPoint_.x) <= pui::GetSystemMetrics(pui::SM_CXDRAG) &&
            std::abs(pt.y - pressPoint_.y) <= pui::GetSystemMetrics(pui::SM_CYDRAG))
            return;
        pressed_ = ButtonNone;
        if (!workspaceMode_) {
            beginFrameDrag(this, screen);
        } else if (maximized_) {
            // A maximized workspace frame does not follow the mouse; giving up the capture ends
            // the gesture.
            pui::ReleaseCapture();
        } else {
            RECT wr;
            pui::GetWindowRect(hwnd(), &wr);
            workspaceCaptionDrag_ = true;
            grabOffset_ = POINT{screen.x - wr.left, screen.y - wr.top};
        }
        return;
    }
    // Leave tracking works once per request, so it is requested again after WM_MOUSELEAVE has
    // cleared the flag.
    if (!leaveTracking_) {
        pui::TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = hwnd();
        leaveTracking_ = pui::TrackMouseEvent(&tme);
    }
    const int hit = hitTestButtons(pt);
    if (hit != hot_) {
        hot_ = hit;
        pui::InvalidateRect(hwnd(), nullptr, false);
    }
}

void QKDockingMiniFrame::onLButtonUp(POINT pt) {
    POINT screen = pt;
    pui::ClientToScreen(hwnd(), &screen);
    if (dockDragActive() && dockDrag().frame == this) {
        updateFrameDrag(screen);
        endFrameDrag(true);
        return;
    }
    if (resizeEdge_ != 0) {
        endResize(true);
        return;
    }
    if (workspaceCaptionDrag_) {
        // Cleared before the capture is released, and onDropped runs last, so the callback finds
        // the drag already finished.
        workspaceCaptionDrag_ = false;
        pressed_ = ButtonNone;
        if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
        if (onDropped) onDropped(screen);
        return;
    }
    // Copied first, because the field is reset here and again by the WM_CAPTURECHANGED that
    // releasing the capture causes.
    const int pressed = pressed_;
    pressed_ = ButtonNone;
    if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
    pui::InvalidateRect(hwnd(), nullptr, false);
    // A button acts when the mouse is released over the same one it was pressed on; sliding off it
    // cancels the click.
    if (pressed == ButtonNone || hitTestButtons(pt) != pressed) return;
    if (pressed == ButtonClose) {
        closeFrame();
    } else if (pressed == ButtonMaximize) {
        toggleMaximize();
    } else if (pressed == ButtonHelp && hosted_ != nullptr && hosted_->activePane() != nullptr) {
        hosted_->activePane()->showHelp();
    }
}

pui::LRESULT QKDockingMiniFrame::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    // Client coordinates for the button and move messages, but screen coordinates for
    // WM_NCHITTEST. Other messages carry something else here and do not use it.
    const POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
    switch (m) {
        case pui::WM_CREATE: {
            if (defWindowProc(m, w, l) == -1) return -1;
            if (!workspaceMode_) {
                if (!own_.createWindow(hwnd(), 1)) return -1;
                own_.setMiniFrame(this);
                if (owning_ != nullptr) owning_->addFloat(this);
            }
            QKThemeManager::instance().registerWindow(hwnd());
            const pui::DWORD round = DWMWCP_ROUND;
            pui::DwmSetWindowAttribute(hwnd(), DWMWA_WINDOW_CORNER_PREFERENCE, &round, sizeof round);
            // Layout first, since fitHostedManager places the manager by content_.
            recalcLayout();
            fitHostedManager();
            return 0;
        }
        case pui::WM_DESTROY:
            // Set first, so that caption updates caused by the rest of the teardown return at
            // once.
            destroying_ = true;
            pui::KillTimer(hwnd(), kGeometryTimer);
            if (beingDragged && dockDrag().frame == this) endFrameDrag(false);
            QKThemeManager::instance().unregisterWindow(hwnd());
            if (owning_ != nullptr) owning_->removeFloat(this);
            if (tracker_ && tracker_->hwnd() != nullptr) tracker_->destroyWindow();
            tracker_.reset();
            surface_.releaseTarget();
            return defWindowProc(m, w, l);
        case pui::WM_NCCALCSIZE:
            return 0;
        case pui::WM_NCHITTEST: {
            RECT wr;
            pui::GetWindowRect(hwnd(), &wr);
            // Reporting the whole window as client area delivers mouse input on borders and
            // caption as client messages, which onLButtonDown sorts out itself.
            return pui::PtInRect(wr, pt) ? pui::HTCLIENT : pui::HTNOWHERE;
        }
        case pui::WM_NCACTIVATE:
            // Answered without the default handler, which would draw a standard title bar over the
            // custom one.
            return pui::TRUE;
        case pui::WM_ERASEBKGND:
            return 1;
        case pui::WM_GETMINMAXINFO: {
            auto* mmi = reinterpret_cast<pui::MINMAXINFO*>(l);
            mmi->ptMinTrackSize = POINT{minTrackWidth(), minTrackHeight()};
            return 0;
        }
        case pui::WM_SIZE:
            // A zero width or height, as when minimized, is skipped, so the last usable layout is
            // kept.
            if (pui::LOWORD(static_cast<uintptr_t>(l)) > 0 && pui::HIWORD(static_cast<uintptr_t>(l)) > 0) {
                recalcLayout();
                fitHostedManager();
                pui::RedrawWindow(hwnd(), nullptr, pui::RDW_INVALIDATE | pui::RDW_UPDATENOW | pui::RDW_NOERASE);
            }
            return 0;
        case pui::WM_WINDOWPOSCHANGED: {
            const auto* wp = reinterpret_cast<const pui::WINDOWPOS*>(l);
            // Starts the timer unless both flags say that neither position nor size changed.
            // Setting it again restarts the 180 ms, so a continuous drag leads to one save after
            // it pauses.
            if (wp == nullptr || (wp->flags & (pui::SWP_NOMOVE | pui::SWP_NOSIZE)) != (pui::SWP_NOMOVE | pui::SWP_NOSIZE))
                pui::SetTimer(hwnd(), kGeometryTimer, 180);
            // The default handler must still run, as it is what produces WM_SIZE.
            return defWindowProc(m, w, l);
        }
        case pui::WM_TIMER:
            if (w != kGeometryTimer) return defWindowProc(m, w, l);
            pui::KillTimer(hwnd(), kGeometryTimer);
            // Geometry is stored for a lone pane; with several, the frame's size belongs to none
            // of them in particular.
            if (singlePane_ && hosted_ != nullptr)
                for (QKDockingPane* p : hosted_->collectPanes()) p->saveFloatGeometry();
            return 0;
        case pui::WM_CLOSE:
            closeFrame();
            return 0;
        case pui::WM_DPICHANGED: {
            if (const auto* r = reinterpret_cast<const RECT*>(l))
                pui::SetWindowPos(hwnd(), nullptr, r->left, r->top, pui::Width(*r), pui::Height(*r),
                                  pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
            // Done explicitly because an unchanged window size brings no WM_SIZE, although
            // scaled() may now return other values.
            recalcLayout();
            fitHostedManager();
            pui::InvalidateRect(hwnd(), nullptr, false);
            return 0;
        }
        case pui::WM_PAINT:
            paint();
            return 0;
        case pui::WM_LBUTTONDOWN:
            onLButtonDown(pt);
            return 0;
        case pui::WM_MOUSEMOVE:
            onMouseMove(pt);
            return 0;
        case pui::WM_LBUTTONUP:
            onLButtonUp(pt);
            return 0;
        case pui::WM_LBUTTONDBLCLK:
            if (hitTestButtons(pt) != ButtonCaption) return defWindowProc(m, w, l);
            toggleMaximize();
            return 0;
        case pui::WM_MOUSELEAVE:
            leaveTracking_ = false;
            if (hot_ != ButtonNone) {
                hot_ = ButtonNone;
                pui::InvalidateRect(hwnd(), nullptr, false);
            }
            return 0;
        case pui::WM_CAPTURECHANGED:
            // Losing the capture to another window, or to none, cancels what was in progress: a
            // docking drag, a resize without applying it, a workspace drag or a button press.
            if (reinterpret_cast<pui::HWND>(l) != hwnd()) {
                if (dockDragActive() && dockDrag().frame == this) endFrameDrag(false);
                if (resizeEdge_ != 0) endResize(false);
                workspaceCaptionDrag_ = false;
                pressed_ = ButtonNone;
            }
            return 0;
        case pui::WM_SETCURSOR: {
            int edge = resizeEdge_;
            // Checking the window in w leaves the cursor over child windows to them.
            if (edge == 0 && reinterpret_cast<pui::HWND>(w) == hwnd()) {
                POINT c;
                pui::GetCursorPos(&c);
                pui::ScreenToClient(hwnd(), &c);
                edge = hitTestResizeEdge(c);
            }
            if (edge == 0) return defWindowProc(m, w, l);
            // Serves the two corners not matched below, top right and bottom left.
            int idc = IDC_SIZENESW;
            if (edge == pui::HTLEFT || edge == pui::HTRIGHT) idc = IDC_SIZEWE;
            else if (edge == pui::HTTOP || edge == pui::HTBOTTOM) idc = IDC_SIZENS;
            else if (edge == pui::HTTOPLEFT || edge == pui::HTBOTTOMRIGHT) idc = IDC_SIZENWSE;
            pui::SetCursor(pui::LoadCursor(idc));
            return pui::TRUE;
        }
        case kThemeChangedMessage:
            pui::InvalidateRect(hwnd(), nullptr, false);
            return 0;
        case kCloseEmptyFloatMessage:
            if (workspaceMode_) return 0;
            // The tree may have been filled again between posting and arrival. The frame then
            // stays, and resetting the flag allows a later close to be posted.
            if (hosted_->root() != nullptr) {
                closePosted_ = false;
                return 0;
            }
            // Leads to postNcDestroy, which deletes this object, so no member may be used
            // afterwards.
            destroyWindow();
            return 0;
        case kActivePaneChangedMessage: {
            pui::SetWindowTextW(hwnd(), captionText().c_str());
            pui::InvalidateRect(hwnd(), nullptr, false);
            pui::HWND target = nullptr;
            if (workspaceMode_) target = ownerWindow_;
            else if (owning_ != nullptr && owning_->hwnd() != nullptr) target = pui::GetParent(owning_->hwnd());
            // Passes the message up with its parameters unchanged: from a pane float to the parent
            // of the owning manager's window, from a workspace frame to the owner window given at
            // creation.
            if (target != nullptr) pui::PostMessage(target, kActivePaneChangedMessage, w, l);
            return 0;
        }
        default:
            return defWindowProc(m, w, l);
    }
}

}  // namespace ui::docking
