/*
 * Keeps a group of pane windows as tabs inside one child window and does its own layout, drawing
 * and mouse handling. recalcLayout turns the client size, the titles and the first visible tab
 * into rectangles; paint draws from those rectangles and hitTest looks points up in them, so the
 * three have to agree. Adding, removing, selecting or moving a pane changes the indices first and
 * then lays out again. A press is remembered until the release, a drag-out or a capture change
 * settles what it was. Activation, zoom and the loss of the last pane go to the manager.
 */
#include "ui/docking/pane_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gfx/factory.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/docking/caption_buttons.h"
#include "ui/docking/theme_manager.h"

namespace ui::docking {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using pui::POINT;
using pui::RECT;

namespace {

constexpr const char* kFrameClass = "QKDockingPaneFrame";
constexpr pui::DWORD TME_LEAVE = 0x00000002;
// Both hooks are process-wide and shared by the frames. They stay null until the setters below are
// called, so the mouse handlers check them before use.
void (*g_dragStarter)(QKDockingPane*, POINT) = nullptr;
void (*g_floater)(DockFrameOwner*, QKDockingPane*) = nullptr;

// A new title changes the width of its tab and shifts the tabs after it, so the rectangles are
// computed again before the repaint. A pane in no frame, or in a frame without a window, is
// ignored.
void onTitleChanged(QKDockingPane* pane) {
    auto* f = static_cast<QKDockingPaneFrame*>(pane->frame());
    if (f == nullptr || f->hwnd() == nullptr) return;
    f->recalcLayout();
    pui::InvalidateRect(f->hwnd(), nullptr, false);
    // A floating frame of one pane draws that pane's title in its own caption.
    if (f->manager() != nullptr) f->manager()->syncFloatingCaption();
}

}  // namespace

void setPaneDragStarter(void (*start)(QKDockingPane*, POINT)) { g_dragStarter = start; }
void setPaneFloater(void (*floater)(DockFrameOwner*, QKDockingPane*)) { g_floater = floater; }

// Returns a frame that belongs to its own window, or null when the window cannot be created.
// Setting the title hook again on each call is harmless because it is the same function; the
// window class is registered only when it is not there yet.
QKDockingPaneFrame* QKDockingPaneFrame::createInManager(DockFrameOwner* manager) {
    setPaneTitleChangedHook(&onTitleChanged);
    auto* f = new QKDockingPaneFrame;
    f->manager_ = manager;
    if (!pui::IsClassRegistered(kFrameClass)) pui::RegisterClass(pui::WNDCLASS{kFrameClass, pui::CS_DBLCLKS, nullptr, nullptr});
    const pui::HWND parent = manager != nullptr ? manager->ownerWindow() : nullptr;
    if (!f->create(kFrameClass, u"", pui::WS_CHILD | pui::WS_VISIBLE | pui::WS_CLIPSIBLINGS | pui::WS_CLIPCHILDREN, 0,
                   RECT{0, 0, 10, 10}, parent, 0)) {
        delete f;
        return nullptr;
    }
    return f;
}

// The frame is allocated with new and frees itself once its window is gone, so a pointer to it
// must not outlive the window. The panes it lists are not deleted here.
void QKDockingPaneFrame::postNcDestroy() { delete this; }

// While merged, border and caption have size zero and the content takes the whole client area. The
// hot and pressed parts are forgotten because hitTest finds nothing in a merged frame, so no later
// move or release could match them.
void QKDockingPaneFrame::setCaptionMerged(bool merged) {
    if (merged == captionMerged_) return;
    captionMerged_ = merged;
    hot_ = pressed_ = {};
    layoutPanes();
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

int QKDockingPaneFrame::scaled(int l) const { return scaleForWindow(l, hwnd()); }

QKDockingPane* QKDockingPaneFrame::activePane() const {
    return active_ >= 0 && active_ < static_cast<int>(panes_.size()) ? panes_[active_] : nullptr;
}

// Clamps to the existing tabs; with no panes the result is 0, not -1. It does not lay out, so the
// caller has to do that before the tab rectangles are used.
void QKDockingPaneFrame::setFirstVisibleTab(int i) {
    const int last = static_cast<int>(panes_.size()) - 1;
    firstVisible_ = std::max(0, std::min(i, last));
}

// A pane that is already in this frame is left as it is, even when activation is asked for; use
// selectTab for that.
void QKDockingPaneFrame::addPane(QKDockingPane* pane, bool activate) {
    if (pane == nullptr || pane->hwnd() == nullptr) return;
    if (std::find(panes_.begin(), panes_.end(), pane) != panes_.end()) return;
    // The old frame has to let go first: its removePane clears the pane's frame pointer and may
    // give the pane's window another parent, and both are set anew below. Done later, it would
    // undo the new attachment.
    if (PaneHolder* old = pane->frame()) old->removePane(pane);
    panes_.push_back(pane);
    // The first pane becomes active whatever the caller asked, which keeps the rule that active_
    // is -1 only in an empty frame.
    if (activate || active_ < 0) active_ = static_cast<int>(panes_.size()) - 1;
    pui::SetParent(pane->hwnd(), hwnd());
    pui::ShowWindow(pane->hwnd(), pui::SW_HIDE);
    pane->attachToFrame(this);  // frame changed, and the first attach once
    layoutPanes();
    if (manager_ != nullptr) manager_->syncFloatingCaption();
}

// Takes the pane out of the list before anything else, so that code called from here no longer
// finds it in this frame. The last pane to leave makes the manager remove the whole frame.
void QKDockingPaneFrame::removePane(QKDockingPane* pane) {
    auto it = std::find(panes_.begin(), panes_.end(), pane);
    if (it == panes_.end()) return;
    const int index = static_cast<int>(it - panes_.begin());
    panes_.erase(it);
    if (pane->frame() == this) pane->attachToFrame(nullptr);
    // A live pane is parked, hidden, under the manager's owner window. Left as a child of this
    // frame it would be destroyed together with the frame's window. While the frame itself is
    // closing there is nothing to rescue, so the step is skipped.
    if (pane->hwnd() != nullptr && !pane->destroyed() && manager_ != nullptr && manager_->ownerWindow() != nullptr && !closing_) {
        pui::ShowWindow(pane->hwnd(), pui::SW_HIDE);
        pui::SetParent(pane->hwnd(), manager_->ownerWindow());
    }
    const int n = static_cast<int>(panes_.size());
    // Keeps active_ on the same pane where possible. With three panes and active_ 2, removing
    // index 0 gives 1; removing index 2 itself gives min(2, 1) = 1, the new last pane; removing
    // the only pane gives -1.
    if (index == active_) active_ = n == 0 ? -1 : std::min(active_, n - 1);
    else if (index < active_) --active_;
    firstVisible_ = std::max(0, std::min(firstVisible_, n - 1));
    if (manager_ != nullptr) {
        if (pane->destroyed() && activeDockingPane() == pane) activeDockingPane() = nullptr;
        if (manager_->activePane() == pane) {
            manager_->setActivePane(nullptr);
            if (highlighted_) {
                highlighted_ = false;
                if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
            }
        }
    }
    if (n > 0) {
        layoutPanes();
        if (manager_ != nullptr && !closing_) manager_->syncFloatingCaption();
    } else if (manager_ != nullptr && !closing_) {
        // Kept as the last step, since the manager may end this frame here; no member is read
        // afterwards.
        manager_->removeFrame(this);
    }
}

// Activates the pane, scrolls the strip until its tab can be read, and then reports it to the
// manager even if it was active already. An index out of range is ignored.
void QKDockingPaneFrame::selectTab(int index) {
    const int n = static_cast<int>(panes_.size());
    if (index < 0 || index >= n) return;
    if (index != active_) {
        active_ = index;
        layoutPanes();
    }
    if (n >= 2) {
        if (index < firstVisible_) {
            firstVisible_ = index;
            recalcLayout();
        } else {
            recalcLayout();
            // Scrolls right one tab at a time until the wanted tab has a full rectangle. The loop
            // ends at the latest when that tab is the first visible one, where it may still be
            // truncated in a narrow frame.
            while (firstVisible_ < index && (IsRectEmpty(tabRects_[index]) || truncated_[index])) {
                ++firstVisible_;
                recalcLayout();
            }
        }
        if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
    }
    if (manager_ != nullptr) manager_->setActivePane(panes_[index]);
}

// A step to the right is taken only while the last layout showed the right arrow, that is, while
// some tab did not fit. This stops the strip from scrolling on when the rest is already visible.
void QKDockingPaneFrame::scrollTabs(int direction) {
    if (panes_.size() < 2) return;
    if (direction < 0 && firstVisible_ > 0) --firstVisible_;
    else if (direction > 0 && rightShown_) ++firstVisible_;
    setFirstVisibleTab(firstVisible_);
    recalcLayout();
    if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

// The target is the index the pane has afterwards: moving 0 to 2 in A, B, C first leaves B, C and
// then gives B, C, A. The active pane is looked up again by pointer because its index may have
// shifted.
void QKDockingPaneFrame::movePane(int from, int to) {
    const int n = static_cast<int>(panes_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    QKDockingPane* activeP = activePane();
    QKDockingPane* moving = panes_[from];
    panes_.erase(panes_.begin() + from);
    panes_.insert(panes_.begin() + to, moving);
    active_ = static_cast<int>(std::find(panes_.begin(), panes_.end(), activeP) - panes_.begin());
    layoutPanes();
}

// Brings the child windows in line with active_: the active pane fills the content area and the
// others are hidden. The rectangles come first because content_ is read in the loop.
void QKDockingPaneFrame::layoutPanes() {
    if (hwnd() == nullptr) return;
    recalcLayout();
    for (int i = 0; i < static_cast<int>(panes_.size()); ++i) {
        QKDockingPane* p = panes_[i];
        if (p->hwnd() == nullptr) continue;
        if (i == active_)
            pui::SetWindowPos(p->hwnd(), nullptr, content_.left, content_.top, pui::Width(content_), pui::Height(content_),
                              pui::SWP_NOZORDER | pui::SWP_NOACTIVATE | pui::SWP_NOCOPYBITS | pui::SWP_SHOWWINDOW);
        else
            pui::ShowWindow(p->hwnd(), pui::SW_HIDE);
    }
    pui::InvalidateRect(hwnd(), nullptr, false);
}

// Has to use the same face, size and flags as the plain format in paint, or the tabs would not fit
// their text. The very wide layout box keeps a long title on one line, and trailing spaces count
// towards the width.
float QKDockingPaneFrame::measureTabText(const std::u16string& title) {
    const ThemePalette& theme = QKThemeManager::instance().current();
    const float size = theme.frameFontSize * static_cast<float>(windowDpi(hwnd())) / 96.0f;
    gfx::TextFormat* f = surface_.textFormat(theme.faceName, size, false, false);
    if (title.empty() || f == nullptr) return 0.0f;
    auto layout = gfx::Factory::instance().CreateTextLayout(title, *f, 100000.0f, 1000.0f);
    return layout ? layout->GetMetrics().widthIncludingTrailingWhitespace : 0.0f;
}

// Computes every rectangle from scratch. If scaled returns its argument unchanged, a client of 300
// by 200 gives caption_ 3,3 to 297,27 and content_ 3,27 to 297,197, with close_ at x 277 to 293,
// maximize_ at 257 to 273 and help_ at 237 to 253.
void QKDockingPaneFrame::recalcLayout() {
    RECT rc{};
    if (hwnd() != nullptr) pui::GetClientRect(hwnd(), &rc);
    const int b = captionMerged_ ? 0 : scaled(3);
    const int h = captionMerged_ ? 0 : scaled(24);
    caption_ = RECT{rc.left + b, rc.top + b, rc.right - b, std::min(rc.top + b + h, rc.bottom - b)};
    content_ = RECT{rc.left + b, caption_.bottom, rc.right - b, rc.bottom - b};
    const int s = scaled(16), g = scaled(4);
    const int top = caption_.top + (pui::Height(caption_) - s) / 2;
    close_ = RECT{caption_.right - g - s, top, caption_.right - g, top + s};
    maximize_ = RECT{close_.left - g - s, top, close_.left - g, top + s};
    help_ = RECT{maximize_.left - g - s, top, maximize_.left - g, top + s};
    const size_t n = panes_.size();
    // Both lists get one entry for each pane, also for tabs that are scrolled out or do not fit;
    // those keep an empty rectangle, which is how the other methods recognise them.
    tabRects_.assign(n, RECT{});
    truncated_.assign(n, false);
    leftShown_ = rightShown_ = false;
    leftArrow_ = rightArrow_ = RECT{};
    if (n < 2) return;
    const int w = scaled(18), p = scaled(8), m = scaled(56);
    const int limit = help_.left - scaled(8);
    int x = caption_.left;
    if (firstVisible_ > 0) {
        leftShown_ = true;
        leftArrow_ = RECT{x, caption_.top, x + w, caption_.bottom};
        x += w;
    }
    for (size_t i = static_cast<size_t>(firstVisible_); i < n; ++i) {
        const int r = x + static_cast<int>(std::lround(measureTabText(panes_[i]->title()))) + 2 * p;
        // The last tab may run up to the limit, while an earlier one must leave room for the right
        // arrow. In the 300 wide example the limit is 229, so the bound is 211 for tabs before the
        // last.
        const int bound = i + 1 == n ? limit : limit - w;
        if (r > bound) {
            // A tab that does not fit is cut short if at least m remains, otherwise it is left
            // out. With the bound at 211, a tab starting at 155 has 56 left and is shown
            // truncated; one starting at 195 has 16 and stays empty.
            if (limit - w - x >= m) {
                tabRects_[i] = RECT{x, caption_.top, limit - w, caption_.bottom};
                truncated_[i] = true;
            }
            rightShown_ = true;
            rightArrow_ = RECT{limit - w, caption_.top, limit, caption_.bottom};
            return;
        }
        tabRects_[i] = RECT{x, caption_.top, r, caption_.bottom};
        x = r;
    }
}

// The order matters: the caption rectangle also covers the buttons, arrows and tabs, so it is
// tested last and stands for the free part of the line.
FrameHit QKDockingPaneFrame::hitTest(POINT p) const {
    if (captionMerged_) return {};
    if (pui::PtInRect(close_, p)) return {PartClose, -1};
    if (pui::PtInRect(maximize_, p)) return {PartMaximize, -1};
    if (pui::PtInRect(help_, p)) return {PartHelp, -1};
    if (leftShown_ && pui::PtInRect(leftArrow_, p)) return {PartLeftArrow, -1};
    if (rightShown_ && pui::PtInRect(rightArrow_, p)) return {PartRightArrow, -1};
    for (size_t i = 0; i < tabRects_.size(); ++i)
        if (pui::PtInRect(tabRects_[i], p)) return {PartTab, static_cast<int>(i)};
    if (pui::PtInRect(caption_, p)) return {PartCaption, -1};
    return {};
}

void QKDockingPaneFrame::paint() {
    pui::PaintScope ps(hwnd());
    recalcLayout();
    const ThemePalette& theme = QKThemeManager::instance().current();
    // Without a drawing target the window is marked dirty again, so that a later paint message
    // makes another attempt.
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
    auto fill = [&](const RECT& r, pui::COLORREF c) {
        if (auto* b = surface_.brush(c)) t->FillRectangle(rectF(r), *b);
    };
    fill(rc, theme.dockBackground);
    if (!captionMerged_) {
        const int b = scaled(3);
        pui::COLORREF border = theme.frameBorder;
        if (highlighted_) border = activePane() != nullptr ? activePane()->tabAccentColor() : theme.accent;
        // Fills the whole client area in the border colour; the caption and content fills that
        // follow leave only a rim as wide as the border, with rounded outer corners.
        if (auto* br = surface_.brush(border))
            t->FillRoundedRectangle(gfx::RoundedRectF{rectF(rc), static_cast<float>(b), static_cast<float>(b)}, *br);
        t->SetAntialiasMode(gfx::AntialiasMode::Aliased);
        fill(caption_, theme.captionBackground);
        fill(content_, theme.dockBackground);
        if (panes_.size() < 2) {
            QKDockingPane* a = activePane();
            gfx::TextFormat* f = surface_.textFormat(theme.faceName, fontSize, false, true);
            if (a != nullptr && f != nullptr) {
                f->SetTextAlignment(gfx::TextAlignment::Leading);
                RECT tr{caption_.left + scaled(6), caption_.top, help_.left - scaled(6), caption_.bottom};
                if (auto* br = surface_.brush(theme.captionText))
                    t->DrawText(a->title(), *f, rectF(tr), *br, gfx::DrawTextOptions::Clip);
            }
        } else {
            gfx::TextFormat* plain = surface_.textFormat(theme.faceName, fontSize, false, false);
            gfx::TextFormat* ell = surface_.textFormat(theme.faceName, fontSize, false, true);
            // The layout put a full padding on both sides of the text, but only half is taken off
            // here. A text of 80 in a tab of 96 gets a box of 88, so rounding the width does not
            // clip it.
            const int half = scaled(8) / 2;
            for (size_t i = 0; i < panes_.size(); ++i) {
                if (pui::IsRectEmpty(tabRects_[i])) continue;
                const bool isActive = static_cast<int>(i) == active_;
                if (isActive) fill(tabRects_[i], theme.tabActiveBackground);
                gfx::TextFormat* f = truncated_[i] ? ell : plain;
                if (f == nullptr) continue;
                f->SetTextAlignment(gfx::TextAlignment::Center);
                RECT tr = tabRects_[i];
                tr.left += half;
                tr.right -= half;
                if (auto* br = surface_.brush(isActive ? theme.tabActiveText : theme.tabInactiveText))
                    t->DrawText(panes_[i]->title(), *f, rectF(tr), *br, gfx::DrawTextOptions::Clip);
            }
            if (plain != nullptr) {
                plain->SetTextAlignment(gfx::TextAlignment::Center);
                if (auto* br = surface_.brush(theme.tabScrollArrow)) {
                    if (leftShown_) t->DrawText(u"<<", *plain, rectF(leftArrow_), *br, gfx::DrawTextOptions::Clip);
                    if (rightShown_) t->DrawText(u">>", *plain, rectF(rightArrow_), *br, gfx::DrawTextOptions::Clip);
                }
            }
        }
        drawCaptionButtons(surface_, theme, CaptionButtons{close_, maximize_, help_}, hot_.kind, pressed_.kind,
                           manager_ != nullptr && manager_->zoomedFrame() == this, dpi, fontSize);
    }
    if (surface_.endDraw()) surface_.present(ps);
}

// Tabs and arrows act on the press; the close, maximize and help buttons only take effect on
// release. The pressed index stays valid if selectTab scrolls, because it counts panes and not
// visible tabs.
void QKDockingPaneFrame::onLButtonDown(POINT pt) {
    pressed_ = hitTest(pt);
    switch (pressed_.kind) {
        case PartTab:
            selectTab(pressed_.index);
            break;
        case PartLeftArrow:
            scrollTabs(-1);
            break;
        case PartRightArrow:
            scrollTabs(1);
            break;
        case PartCaption:
        case PartClose:
        case PartHelp:
            if (manager_ != nullptr && activePane() != nullptr) manager_->setActivePane(activePane());
            break;
        default:
            break;
    }
    pressPoint_ = pt;
    draggedTab_ = -1;
    // The capture keeps moves and the release coming when the cursor leaves the window, which a
    // drag out of the frame depends on.
    if (pressed_.kind == PartCaption || pressed_.kind == PartClose || pressed_.kind == PartHelp || pressed_.kind == PartTab)
        pui::SetCapture(hwnd());
    pui::InvalidateRect(hwnd(), nullptr, false);
}

// With a caption or tab held, a move either reorders tabs inside the caption line or drags the
// pane out. Any other move only updates the hot part.
void QKDockingPaneFrame::onMouseMove(POINT pt) {
    if (pui::GetCapture() == hwnd() && (pressed_.kind == PartCaption || pressed_.kind == PartTab)) {
        const bool moved = std::abs(pt.x - pressPoint_.x) > pui::GetSystemMetrics(pui::SM_CXDRAG) ||
                           std::abs(pt.y - pressPoint_.y) > pui::GetSystemMetrics(pui::SM_CYDRAG);
        if (pressed_.kind == PartTab && panes_.size() >= 2 && pui::PtInRect(caption_, pt)) {
            // The reorder starts once the cursor has passed the system drag distance, so a
            // slightly shaky click still counts as a click.
            if (moved && draggedTab_ < 0) draggedTab_ = pressed_.index;
            if (draggedTab_ < 0) return;
            for (int i = 0; i < static_cast<int>(panes_.size()); ++i) {
                if (i == draggedTab_ || pui::IsRectEmpty(tabRects_[i])) continue;
                const int centre = (tabRects_[i].left + tabRects_[i].right) / 2;
                // The held tab changes place when the cursor crosses the centre of another. With
                // tabs at 3 to 99 and 99 to 195, holding the first and reaching x 148 passes the
                // centre 147 and moves it to index 1.
                if ((i < draggedTab_ && pt.x < centre) || (i > draggedTab_ && pt.x > centre)) {
                    movePane(draggedTab_, i);
                    draggedTab_ = pressed_.index = i;
                    // movePane has laid out again, so the rectangles this loop was comparing are
                    // no longer the same; the next move continues with the new ones.
                    break;
                }
            }
            return;
        }
        if (!moved) return;
        QKDockingPane* pane = pressed_.kind == PartTab ? panes_[pressed_.index] : activePane();
        pressed_ = {};
        draggedTab_ = -1;
        pui::ReleaseCapture();
        pui::InvalidateRect(hwnd(), nullptr, false);
        if (pane != nullptr && pane->dockable() && g_dragStarter != nullptr) {
            // Converted while the frame is still where the press happened; ending the zoom may
            // move or resize it, and the same client point would then give another screen
            // position.
            POINT screen = pt;
            pui::ClientToScreen(hwnd(), &screen);
            if (manager_ != nullptr) manager_->setZoomedFrame(nullptr);
            g_dragStarter(pane, screen);
        }
        return;
    }
    // A leave request is good for one notification only, so the flag is cleared in WM_MOUSELEAVE
    // and the request is made again on the next move.
    if (!leaveTracking_) {
        pui::TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = hwnd();
        leaveTracking_ = pui::TrackMouseEvent(&tme);
    }
    const FrameHit hit = hitTest(pt);
    if (!(hit == hot_)) {
        hot_ = hit;
        pui::InvalidateRect(hwnd(), nullptr, false);
    }
}

void QKDockingPaneFrame::onLButtonUp(POINT pt) {
    const FrameHit hit = hitTest(pt);
    // Copied before the capture is released, because the WM_CAPTURECHANGED this causes clears the
    // pressed state. A button acts only if press and release hit the same part.
    const FrameHit pressed = pressed_;
    const int dragged = draggedTab_;
    pressed_ = {};
    draggedTab_ = -1;
    if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
    pui::InvalidateRect(hwnd(), nullptr, false);
    if (dragged >= 0) {
        if (manager_ != nullptr) manager_->syncFloatingCaption();
        return;
    }
    QKDockingPane* a = activePane();
    if (pressed.kind == PartClose && hit.kind == PartClose && a != nullptr) {
        // Posted and not called directly, so closing starts after this mouse message has been
        // dealt with. The pane may be gone by then, which the handler checks.
        pui::PostMessage(hwnd(), kClosePaneMessage, 0, reinterpret_cast<pui::LPARAM>(a));
    } else if (pressed.kind == PartMaximize && hit.kind == PartMaximize && a != nullptr && a->canMaximize() &&
               manager_ != nullptr) {
        manager_->setZoomedFrame(manager_->zoomedFrame() == this ? nullptr : this);
    } else if (pressed.kind == PartHelp && hit.kind == PartHelp && a != nullptr) {
        a->showHelp();
    }
}

// Returns false only for parts it does not handle, which then get the default processing. A pane
// that cannot be docked counts as handled and stays where it is.
bool QKDockingPaneFrame::onLButtonDblClk(POINT pt) {
    const FrameHit hit = hitTest(pt);
    if (hit.kind != PartCaption && hit.kind != PartTab) return false;
    QKDockingPane* pane = hit.kind == PartTab ? panes_[hit.index] : activePane();
    if (pane == nullptr || !pane->dockable() || manager_ == nullptr) return true;
    pressed_ = {};
    if (pui::GetCapture() == hwnd()) pui::ReleaseCapture();
    if (g_floater != nullptr) g_floater(manager_, pane);  // a float that fails leaves the pane here
    return true;
}

pui::LRESULT QKDockingPaneFrame::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    const POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
    switch (m) {
        case pui::WM_CREATE: {
            const pui::LRESULT r = defWindowProc(m, w, l);
            if (r != -1) QKThemeManager::instance().registerWindow(hwnd());
            return r;
        }
        case pui::WM_DESTROY:
            // Set before the children are destroyed, as a parent gets WM_DESTROY first. removePane
            // then neither moves pane windows elsewhere nor asks the manager to remove a frame
            // that is already going away.
            closing_ = true;
            QKThemeManager::instance().unregisterWindow(hwnd());
            surface_.releaseTarget();
            return defWindowProc(m, w, l);
        case pui::WM_SIZE:
            // A width or height of zero is skipped, so the panes are not squeezed to nothing while
            // the frame is collapsed.
            if (pui::LOWORD(static_cast<uintptr_t>(l)) > 0 && pui::HIWORD(static_cast<uintptr_t>(l)) > 0) layoutPanes();
            return defWindowProc(m, w, l);
        case pui::WM_PAINT:
            paint();
            return 0;
        case pui::WM_ERASEBKGND:
            // Reports the background as erased, since paint fills the whole client area itself;
            // erasing first would flicker.
            return 1;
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
            if (onLButtonDblClk(pt)) return 0;
            return defWindowProc(m, w, l);
        case pui::WM_MOUSELEAVE:
            leaveTracking_ = false;
            if (hot_.kind != PartNone) {
                hot_ = {};
                pui::InvalidateRect(hwnd(), nullptr, false);
            }
            return 0;
        case pui::WM_MOUSEWHEEL: {
            POINT screen = pt;  // wheel points are in screen coordinates
            POINT client = screen;
            pui::ScreenToClient(hwnd(), &client);
            if (panes_.size() >= 2 && pui::PtInRect(caption_, client)) {
                scrollTabs(pui::GET_WHEEL_DELTA_WPARAM(w) <= 0 ? 1 : -1);
                return 0;
            }
            return defWindowProc(m, w, l);
        }
        case pui::WM_PARENTNOTIFY: {
            // A click inside a pane goes to the pane's window, not to this one. The notification
            // to the parent is what lets such a click make the pane active.
            const int what = pui::LOWORD(w);
            if ((what == static_cast<int>(pui::WM_LBUTTONDOWN) || what == static_cast<int>(pui::WM_RBUTTONDOWN) ||
                 what == static_cast<int>(pui::WM_MBUTTONDOWN)) &&
                manager_ != nullptr && activePane() != nullptr)
                manager_->setActivePane(activePane());
            return defWindowProc(m, w, l);
        }
        case pui::WM_CAPTURECHANGED:
            // Losing the capture to another window, or to none, cancels the press or drag. Taking
            // it again for this same window does not.
            if (reinterpret_cast<pui::HWND>(l) != hwnd()) {
                draggedTab_ = -1;
                pressed_ = {};
                pui::InvalidateRect(hwnd(), nullptr, false);
            }
            return 0;
        case kThemeChangedMessage:
            // A repaint is enough for a new font or colour, because paint computes the tab
            // rectangles again first.
            pui::InvalidateRect(hwnd(), nullptr, false);
            return 0;
        case kClosePaneMessage: {
            auto* pane = reinterpret_cast<QKDockingPane*>(l);
            // The pointer is only compared with the list until it is found there, so a pane that
            // left between posting and arrival is never dereferenced.
            if (std::find(panes_.begin(), panes_.end(), pane) == panes_.end() || pane->hwnd() == nullptr) return 0;
            if (pane->canClose()) pane->closePane();
            return 0;
        }
        case pui::WM_DPICHANGED_AFTERPARENT:
            // The client size may be the same as before, but border, caption and buttons scale
            // with the DPI and move the content area.
            layoutPanes();
            return 0;
        default:
            return defWindowProc(m, w, l);
    }
}

}  // namespace ui::docking
