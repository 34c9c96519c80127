/*
 * Carries a self-drawn popup from creation through placement and painting to its close. Buttons,
 * Esc and the close box end in one posted message, kPopupCloseMessage, whose handler fetches a
 * follow-up action, enables the owner, destroys the window and then runs the action. The closing
 * flag lets that message be posted once. While runModalLoop waits, resultSlot and loopDoneSlot
 * point into its stack frame, and WM_DESTROY ends the wait. Placement, layout and painting take
 * the body's position from bodyRect and the border helpers, so these must change together.
 */
#include "ui/controls/popup_wnd.h"

#include <algorithm>
#include <vector>

#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/monitors.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/docking/buffered_paint.h"
#include "ui/docking/theme_manager.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
using ui::docking::QKThemeManager;

namespace {
constexpr const char* kPopupClass = "QKPopupWnd";
constexpr int kEsc = 0x1B;
}  // namespace

// The function-local static is built on the first call, so a popup constructed during static
// initialisation still finds it ready.
int& openPopupCount() {
    static int count = 0;
    return count;
}

namespace {
// Holds plain pointers without owning them. The constructor adds the popup and the destructor
// removes it, so an entry does not outlive its object.
std::vector<const QKPopupWnd*>& livePopups() {
    static std::vector<const QKPopupWnd*> popups;
    return popups;
}
}  // namespace

// Asks the live popups afresh on each call, so no separate flag has to follow owners and loops.
// With no popups it returns false.
bool inputHoldingPopupOpen() {
    const auto& popups = livePopups();
    return std::any_of(popups.begin(), popups.end(), [](const QKPopupWnd* p) { return p->holdsInput(); });
}

QKPopupWnd::QKPopupWnd() {
    ++openPopupCount();
    livePopups().push_back(this);
}

QKPopupWnd::~QKPopupWnd() {
    // openPopupCount hands out a writable reference, so the count is clamped here in case other
    // code has already lowered it.
    openPopupCount() = std::max(0, openPopupCount() - 1);
    auto& popups = livePopups();
    popups.erase(std::remove(popups.begin(), popups.end(), this), popups.end());
}

// disabledOwner is set from disableOwner until giveOwnerBack, loopDoneSlot from runModalLoop until
// WM_DESTROY; either one is enough. A popup whose window is not created yet or already gone does
// not count.
bool QKPopupWnd::holdsInput() const {
    return hwnd() != nullptr && pui::IsWindow(hwnd()) && (disabledOwner != nullptr || loopDoneSlot != nullptr);
}

int QKPopupWnd::s(int length96) const { return ui::docking::scaleForWindow(length96, hwnd()); }

bool QKPopupWnd::create(const char16_t* t, pui::HWND owner) {
    // Only childMode is reset. thinFrame keeps what the caller set, and the geometry and paint
    // code read it later.
    childMode = false;
    title = t != nullptr ? std::u16string(t) : std::u16string();
    if (!pui::IsClassRegistered(kPopupClass)) pui::RegisterClass(pui::WNDCLASS{kPopupClass, 0, nullptr, nullptr});
    // The rectangle is provisional and WS_VISIBLE is left out, so the window stays hidden until
    // placeCentered gives it its real size and shows it.
    if (!Window::create(kPopupClass, u"popup", pui::WS_POPUP | pui::WS_CLIPCHILDREN, pui::WS_EX_TOPMOST,
                        pui::RECT{100, 100, 420, 260}, owner))
        return false;
    QKThemeManager::instance().registerWindow(hwnd());
    return true;
}

int QKPopupWnd::borderWidth() const { return childMode ? 0 : thinFrame ? 1 : s(4); }
// Includes the top border: at a scale of 1 a framed popup gives 4 + 23 = 27. The thin frame gives
// 1 because its caption strip lies over the body.
int QKPopupWnd::captionHeight() const { return childMode ? 0 : thinFrame ? 1 : s(4) + s(23); }

// In client coordinates. A framed client of 300 x 200 at a scale of 1 gives {4, 27, 296, 196}.
// Without a window the result is empty.
pui::RECT QKPopupWnd::bodyRect() const {
    if (hwnd() == nullptr) return pui::RECT{0, 0, 0, 0};
    pui::RECT rc;
    pui::GetClientRect(hwnd(), &rc);
    if (childMode) return rc;
    if (thinFrame) return pui::RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    const int b = borderWidth();
    return pui::RECT{rc.left + b, rc.top + captionHeight(), rc.right - b, rc.bottom - b};
}

// The width a caption needs to show its whole title: text, 3 on both sides, 20 for the close box
// and 8 spare. At a scale of 1, a 100-pixel title needs 100 + 6 + 20 + 8 = 134.
int QKPopupWnd::captionTextWidth(gfx::DC* dc) const {
    if (childMode || title.empty() || dc == nullptr) return 0;
    gfx::HGDIOBJ old = dc->SelectObject(ui::docking::getThemeFont(hwnd()));
    pui::SIZE ext{0, 0};
    dc->GetTextExtentPoint32W(title.c_str(), static_cast<int>(title.size()), &ext);
    if (old) dc->SelectObject(old);
    return ext.cx + 2 * s(3) + s(20) + s(8);
}

// cx and cy are the body's size; the frame is added here. At a scale of 1, a 400 x 300 framed body
// becomes 408 x 331, and over an anchor from (100, 100) to (900, 700) it lands at x = 100 + 392 /
// 2 = 296, y = 100 + 269 / 2 = 234.
void QKPopupWnd::placeCentered(int cx, int cy, pui::HWND anchor) {
    if (hwnd() == nullptr) return;
    const int b = borderWidth(), c = captionHeight();
    // The primary screen stands in when there is no usable anchor.
    pui::RECT a{0, 0, pui::GetSystemMetrics(pui::SM_CXSCREEN), pui::GetSystemMetrics(pui::SM_CYSCREEN)};
    if (anchor != nullptr && pui::IsWindow(anchor)) pui::GetWindowRect(anchor, &a);
    const pui::RECT work = chart::engine::getMonitorWorkArea(pui::POINT{(a.left + a.right) / 2, (a.top + a.bottom) / 2});
    const int w = cx + 2 * b, h = cy + c + b;
    int x = a.left + (pui::Width(a) - w) / 2;
    int y = a.top + (pui::Height(a) - h) / 2;
    if (x + w > work.right) x = work.right - w;
    if (y + h > work.bottom) y = work.bottom - h;
    // Left and top are clamped last, so they win when the popup is larger than the work area and
    // its caption stays reachable: with a work area 0 to 800 and w = 1000, x goes to -200 and then
    // back to 0.
    x = std::max(x, static_cast<int>(work.left));
    y = std::max(y, static_cast<int>(work.top));
    // An embedded popup is only moved and sized; its Z-order, activation and visibility stay as
    // they are.
    if (childMode)
        pui::SetWindowPos(hwnd(), nullptr, x, y, w, h, pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
    else
        pui::SetWindowPos(hwnd(), thinFrame ? pui::HWND_TOP : pui::HWND_TOPMOST, x, y, w, h, pui::SWP_SHOWWINDOW);
    // Must follow SetWindowPos, because bodyRect reads the current client size.
    layoutBody(bodyRect());
    pui::InvalidateRect(hwnd(), nullptr, true);
}

// Records only an owner that was enabled. One already disabled, for example by an outer popup, is
// left alone, so closing this popup does not enable it too early.
void QKPopupWnd::disableOwner(pui::HWND owner) {
    if (owner == nullptr || owner == hwnd() || !pui::IsWindow(owner) || !pui::IsWindowEnabled(owner)) return;
    pui::EnableWindow(owner, false);
    disabledOwner = owner;
    // A disabled window cannot take the keyboard focus, so this comes before the focus calls.
    pui::EnableWindow(hwnd(), true);
    pui::SetForegroundWindow(hwnd());
    pui::SetActiveWindow(hwnd());
    pui::SetFocus(hwnd());
}

// disableOwner returns early for a null or already disabled owner, so the activation steps are
// repeated here to bring the popup forward in those cases too.
void QKPopupWnd::presentOwned(pui::HWND owner, pui::HWND focus) {
    if (hwnd() == nullptr) return;
    disableOwner(owner);
    pui::SetForegroundWindow(hwnd());
    pui::SetActiveWindow(hwnd());
    pui::SetFocus(focus != nullptr && pui::IsWindow(focus) ? focus : hwnd());
}

void QKPopupWnd::closeWithResult(int32_t code) {
    if (closing) return;
    // A veto leaves closing false, so a later attempt can still succeed.
    if (!mayClose(code)) return;
    closing = true;
    if (resultSlot != nullptr) *resultSlot = code;
    // Posted rather than sent, so a button handler inside the popup returns before the object
    // deletes itself.
    pui::PostMessage(hwnd(), kPopupCloseMessage, static_cast<pui::WPARAM>(code), 0);
}

// Lends the popup two locals of this frame: closeWithResult or userClose writes the result,
// WM_DESTROY sets done. The result stays 0 if the window goes without either.
int32_t QKPopupWnd::runModalLoop() {
    int32_t result = 0;
    bool done = false;
    resultSlot = &result;
    loopDoneSlot = &done;
    // Copied first because this object may be deleted when the loop ends. Until the check below
    // has matched the handle to this object, no member may be touched.
    const pui::HWND self = hwnd();
    pui::RunModalLoop(done);
    // A loop left by a quit may leave the popup alive: it must not keep pointers into this frame.
    if (self != nullptr && pui::IsWindow(self) && pui::Window::fromHandle(self) == this) {
        resultSlot = nullptr;
        loopDoneSlot = nullptr;
    }
    return result;
}

// The path of closeWithResult with code 0: mayClose is asked with 0, and a waiting loop returns 0.
void QKPopupWnd::userClose() {
    if (closing) return;
    if (!mayClose(0)) return;
    closing = true;
    if (resultSlot != nullptr) *resultSlot = 0;
    pui::PostMessage(hwnd(), kPopupCloseMessage, 0, 0);
}

// Runs from both the close message and WM_DESTROY. Clearing the member first makes the second call
// do nothing.
void QKPopupWnd::giveOwnerBack() {
    const pui::HWND owner = disabledOwner;
    disabledOwner = nullptr;
    if (owner != nullptr && pui::IsWindow(owner)) {
        pui::EnableWindow(owner, true);
        pui::SetActiveWindow(owner);
    }
}

// Key messages go to the focused child, not to the popup, so Esc is caught here before dispatch.
// Returning true keeps the child from seeing it.
bool QKPopupWnd::preTranslateMessage(pui::MSG& msg) {
    if (!childMode && msg.message == pui::WM_KEYDOWN && msg.wParam == kEsc &&
        (msg.hwnd == hwnd() || pui::IsChild(hwnd(), msg.hwnd))) {
        userClose();
        return true;
    }
    return Window::preTranslateMessage(msg);
}

pui::LRESULT QKPopupWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    switch (m) {
        case pui::WM_PAINT:
            paint();
            return 0;
        case pui::WM_ERASEBKGND:
            // Claims the erase as done: paint covers the whole client area from a buffer, and a
            // separate erase would flicker.
            return 1;
        case pui::WM_NCHITTEST: {
            if (childMode) break;
            pui::POINT pt{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
            pui::ScreenToClient(hwnd(), &pt);
            // HTCAPTION lets the system drag the window. The close box is left out, since its
            // clicks would otherwise arrive as non-client messages and miss WM_LBUTTONDOWN below.
            if (pui::PtInRect(captionRect, pt) && !pui::PtInRect(closeRect, pt)) return pui::HTCAPTION;
            break;
        }
        case pui::WM_MOUSEMOVE: {
            if (childMode) break;
            // A TME_LEAVE request is used up by one WM_MOUSELEAVE, so it is made again on the next
            // move after each leave.
            if (!leaveTracked) {
                pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE, hwnd(), 0};
                leaveTracked = pui::TrackMouseEvent(&tme);
            }
            const bool hot = pui::PtInRect(closeRect, pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
            if (hot != closeHot) {
                closeHot = hot;
                pui::InvalidateRect(hwnd(), &closeRect, false);
            }
            break;
        }
        case pui::WM_MOUSELEAVE:
            leaveTracked = false;
            if (closeHot) {
                closeHot = false;
                pui::InvalidateRect(hwnd(), &closeRect, false);
            }
            break;
        case pui::WM_LBUTTONDOWN:
            if (!childMode && pui::PtInRect(closeRect, pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)})) {
                userClose();
                return 0;
            }
            break;
        case pui::WM_KEYDOWN:
            if (!childMode && w == kEsc) {
                userClose();
                return 0;
            }
            break;
        case kPopupCloseMessage: {
            // Fetched while the object still exists, but run after its deletion, so the returned
            // function must carry copies of what it needs and not use the popup.
            std::function<void()> after = closeAction(static_cast<int32_t>(w));
            // The owner is enabled before the popup hides; otherwise Windows could activate some
            // other application's window.
            giveOwnerBack();
            pui::ShowWindow(hwnd(), pui::SW_HIDE);
            destroyWindow();  // the object is gone now
            if (after) after();
            return 0;
        }
        // Also covers a window destroyed without the close message, so the owner and a waiting
        // loop are released on that path too.
        case pui::WM_DESTROY:
            giveOwnerBack();
            QKThemeManager::instance().unregisterWindow(hwnd());
            if (loopDoneSlot != nullptr) *loopDoneSlot = true;
            resultSlot = nullptr;
            loopDoneSlot = nullptr;
            break;
        case pui::WM_DPICHANGED:
            if (!childMode && l != 0) {
                // For WM_DPICHANGED, lParam points to the rectangle the system suggests for the
                // new DPI. It is applied first so that the layout below measures the new size.
                const auto* r = reinterpret_cast<const pui::RECT*>(l);
                pui::SetWindowPos(hwnd(), nullptr, r->left, r->top, pui::Width(*r), pui::Height(*r),
                                  pui::SWP_NOZORDER | pui::SWP_NOACTIVATE);
            }
            [[fallthrough]];
        case pui::WM_DPICHANGED_AFTERPARENT:
            // Fonts come before layout, so that a layoutBody that measures text uses the new ones.
            refreshFonts();
            layoutBody(bodyRect());
            pui::InvalidateRect(hwnd(), nullptr, true);
            return 0;
        case ui::docking::kThemeChangedMessage:
            // Colours are looked up during painting, so a repaint is enough to switch themes.
            pui::InvalidateRect(hwnd(), nullptr, true);
            return 0;
        default:
            break;
    }
    return defWindowProc(m, w, l);
}

// Also sets captionRect and closeRect, which the mouse handling tests; both are empty until the
// first paint.
void QKPopupWnd::paint() {
    pui::PaintScope ps(hwnd());
    pui::RECT rc;
    pui::GetClientRect(hwnd(), &rc);
    if (pui::Width(rc) <= 0 || pui::Height(rc) <= 0) return;
    // Drawn into a memory bitmap of the client's size and copied to the window in one go.
    ui::docking::BufferedPaint buffer(ps.dc(), rc);
    gfx::DC& dc = buffer.dc();
    const auto& pal = QKThemeManager::instance().current();
    auto brush = [](pui::COLORREF c) { return ui::docking::getThemeSolidBrush(c); };
    // GDI's LineTo leaves out the end pixel. An extra of 1 makes up for it: with k = 4 the strokes
    // cover -4 to +4 around the centre.
    auto cross = [&](int k, int width, pui::COLORREF colour, int extra) {
        const int cx = (closeRect.left + closeRect.right) / 2, cy = (closeRect.top + closeRect.bottom) / 2;
        gfx::HGDIOBJ old = dc.SelectObject(ui::docking::getThemePen(width, colour));
        dc.MoveToEx(cx - k, cy - k, nullptr);
        dc.LineTo(cx + k + extra, cy + k + extra);
        dc.MoveToEx(cx + k, cy - k, nullptr);
        dc.LineTo(cx - k - extra, cy + k + extra);
        if (old) dc.SelectObject(old);
    };
    if (!childMode) {
        if (thinFrame) {
            // Fills everything with the frame colour; the body fill below leaves one pixel of it
            // visible around the edge.
            dc.FillRect(rc, brush(pal.thinPopupFrame));
            captionRect = pui::RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.top + s(44) + 1};
            closeRect = pui::RECT{rc.right - s(40) - 1, rc.top + 1, rc.right - 1, rc.top + s(40) + 1};
        } else {
            dc.FillRect(rc, brush(pal.popupFrame));
            dc.FrameRect(rc, brush(pal.popupOuterFrame));
            const int b = s(4);
            captionRect = pui::RECT{rc.left + b, rc.top + b, rc.right - b, rc.top + b + s(23)};
            dc.FillRect(captionRect, brush(pal.popupCaptionBackground));
            closeRect = pui::RECT{captionRect.right - s(20) - 1, captionRect.top, captionRect.right - 1, captionRect.bottom};
            if (closeHot) dc.FillRect(closeRect, brush(pal.popupCloseHot));
            cross(s(4), 1, pal.popupText, 1);
            if (!title.empty()) {
                gfx::HGDIOBJ old = dc.SelectObject(ui::docking::getThemeFont(hwnd()));
                dc.SetBkMode(gfx::TRANSPARENT);
                dc.SetTextColor(pal.popupText);
                // The title's box stops at the close box, so a long title ends in an ellipsis.
                // DT_NOPREFIX keeps an ampersand as a plain character.
                pui::RECT tr{captionRect.left + s(3), captionRect.top, closeRect.left, captionRect.bottom};
                dc.DrawTextW(title.c_str(), -1, &tr,
                             gfx::DT_END_ELLIPSIS | gfx::DT_NOPREFIX | gfx::DT_SINGLELINE | gfx::DT_VCENTER);
                if (old) dc.SelectObject(old);
            }
        }
    }
    const pui::RECT body = bodyRect();
    dc.FillRect(body, brush(thinFrame ? pal.thinPopupBody : pal.popupBody));
    // Saving and restoring around paintBody undoes the clip and whatever the derived popup leaves
    // selected in the DC.
    dc.SaveDC();
    dc.IntersectClipRect(body.left, body.top, body.right, body.bottom);
    paintBody(dc, body);
    dc.RestoreDC(-1);
    // The thin frame's close box lies over the body, so it is drawn after it.
    if (thinFrame && !childMode) {
        if (closeHot) dc.FillRect(closeRect, brush(pal.thinPopupCloseHot));
        cross(s(5), s(1), pal.thinPopupCloseGlyph, 0);
    }
}

bool CPopupWndBase::createWithTitle(const char* gbkTitle, pui::HWND owner) {
    // titleText keeps the GBK bytes, while create stores the UTF-16 form in title.
    titleText = gbkTitle != nullptr ? gbkTitle : "";
    const std::u16string t = platform::os::gbkToUtf16(titleText);
    return create(t.c_str(), owner);
}

// Repeats the steps of QKPopupWnd::create because class, extended style and owner differ: there is
// no topmost style, and WS_EX_APPWINDOW gives the taskbar entry.
bool CPopupWndBase::createAppWindow() {
    titleText.clear();
    title.clear();
    thinFrame = true;
    childMode = false;
    constexpr const char* kAppClass = "QKPopupAppWnd";
    if (!pui::IsClassRegistered(kAppClass)) pui::RegisterClass(pui::WNDCLASS{kAppClass, 0, nullptr, nullptr});
    const std::u16string name = u"Kestrune 登录";
    if (!Window::create(kAppClass, name, pui::WS_POPUP | pui::WS_CLIPCHILDREN, pui::WS_EX_APPWINDOW,
                        pui::RECT{100, 100, 420, 260}, nullptr))
        return false;
    QKThemeManager::instance().registerWindow(hwnd());
    return true;
}

void CPopupWndBase::refreshFonts() {
    if (hwnd() == nullptr) return;
    chart::engine::refreshWindowFonts(hwnd());
    pui::InvalidateRect(hwnd(), nullptr, true);
}

}  // namespace ui::controls
