/*
 * Wraps an edit control in a frame it draws itself, with the clear button in the non-client area.
 * Setters called before the window exists store their values, and WM_CREATE applies them.
 * WM_NCCALCSIZE reserves room for the margins and button, and paintFrame fills that same room, so
 * the two must use the same sizes. Text changes come back as EN_CHANGE, where the byte limit is
 * checked first, then the button is shown or hidden, and onChange is called last.
 */
#include "ui/controls/flat_edit.h"

#include <algorithm>
#include <utility>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/docking/theme_manager.h"

namespace ui::controls {

namespace pui = platform::ui;
using docking::getThemeSolidBrush;
using pui::COLORREF;
using pui::LPARAM;
using pui::LRESULT;
using pui::RECT;
using pui::UINT;
using pui::WPARAM;

namespace {
// Lengths at 96 DPI, scaled for the window's DPI wherever they are used.
constexpr int kMargin96 = 3;
constexpr int kClearButton96 = 20;
constexpr int kCross96 = 3;
}

// The sums are formed as int, so they cannot overflow a byte: 30 and 220 give 125.
COLORREF averageColour(COLORREF a, COLORREF b) {
    return pui::RGB(static_cast<uint8_t>((pui::GetRValue(a) + pui::GetRValue(b)) / 2),
                    static_cast<uint8_t>((pui::GetGValue(a) + pui::GetGValue(b)) / 2),
                    static_cast<uint8_t>((pui::GetBValue(a) + pui::GetBValue(b)) / 2));
}

// Components 30 and 204 give (90 + 204) / 4 = 73, a light tint of the focus colour.
COLORREF hotClearButtonColour(COLORREF b, COLORREF f) {
    return pui::RGB(static_cast<uint8_t>((3 * pui::GetRValue(b) + pui::GetRValue(f)) / 4),
                    static_cast<uint8_t>((3 * pui::GetGValue(b) + pui::GetGValue(f)) / 4),
                    static_cast<uint8_t>((3 * pui::GetBValue(b) + pui::GetBValue(f)) / 4));
}

QKFlatEdit::QKFlatEdit() {
    const docking::ThemePalette& p = docking::QKThemeManager::instance().current();
    backgroundColour = p.editBackground;
    textColour = p.editText;
    borderColour = p.editBorder;
    focusBorderColour = p.focusHighlight;
}

QKFlatEdit::~QKFlatEdit() {
    // Done here so that messages sent during destruction still find this class's windowProc and
    // members in place.
    if (hwnd() != nullptr) destroyWindow();
}

bool QKFlatEdit::create(pui::DWORD style, pui::DWORD exStyle, const RECT& r, pui::HWND parent, UINT id) {
    style &= ~pui::WS_BORDER;
    exStyle &= ~(pui::WS_EX_CLIENTEDGE | pui::WS_EX_STATICEDGE);
    return Window::create("Edit", u"", style | pui::WS_CHILD, exStyle, r, parent, id);
}

void QKFlatEdit::setCueText(std::u16string text) {
    cueText = std::move(text);
    if (hwnd() == nullptr) return;
    // The message carries a pointer into cueText, which is why the text is stored in the member
    // first.
    pui::SendMessage(hwnd(), pui::EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(cueText.c_str()));
    pui::InvalidateRect(hwnd(), nullptr, false);
}

bool QKFlatEdit::cueShown() const {
    return !cueText.empty() && hwnd() != nullptr && pui::GetWindowTextLengthW(hwnd()) == 0;
}

int QKFlatEdit::margin() const { return docking::scaleForWindow(kMargin96, hwnd()); }

int QKFlatEdit::clearButtonWidth() const {
    return clearButtonVisible ? docking::scaleForWindow(kClearButton96, hwnd()) : 0;
}

// For a box 100 by 24 with a button 20 wide this is {79, 1, 99, 23}, just inside the border. While
// the button is hidden its width is 0 and left meets right.
RECT QKFlatEdit::clearButtonRect() const {
    RECT wr{0, 0, 0, 0};
    if (hwnd() != nullptr) pui::GetWindowRect(hwnd(), &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    return RECT{std::max(w - clearButtonWidth() - 1, 1), 1, w - 1, h - 1};
}

void QKFlatEdit::enableClearButton(bool on) {
    clearButtonEnabled = on;
    if (hwnd() == nullptr) return;
    clearButtonVisible = on && pui::GetWindowTextLengthW(hwnd()) > 0;
    if (!clearButtonVisible) clearButtonHot = false;
    // The button's width is part of the non-client area, so a change of visibility needs a new
    // frame calculation as well as a repaint.
    recalcFrame();
    pui::InvalidateRect(hwnd(), nullptr, false);
}

// The frame is drawn with every paint of the window: asking for a paint redraws it.
void QKFlatEdit::repaintFrame() { pui::InvalidateRect(hwnd(), nullptr, false); }

void QKFlatEdit::setHot(bool hot) {
    // Mouse moves arrive in quick succession; without this test each one would ask for a repaint.
    if (hot == clearButtonHot) return;
    clearButtonHot = hot;
    repaintFrame();
}

bool QKFlatEdit::inClearButton(LPARAM screenPoint) const {
    if (!clearButtonVisible) return false;
    RECT wr;
    pui::GetWindowRect(hwnd(), &wr);
    // The point is in screen coordinates and the rectangle in window coordinates. The signed
    // macros matter on a monitor left of or above the primary one, where screen coordinates are
    // negative.
    const pui::POINT p{pui::GET_X_LPARAM(screenPoint) - wr.left, pui::GET_Y_LPARAM(screenPoint) - wr.top};
    return pui::PtInRect(clearButtonRect(), p);
}

void QKFlatEdit::paintFrame(platform::gfx::DC& dc) {
    RECT wr;
    pui::GetWindowRect(hwnd(), &wr);
    const int cx = wr.right - wr.left, cy = wr.bottom - wr.top, p = margin(), b = clearButtonWidth();
    dc.FrameRect(RECT{0, 0, cx, cy}, getThemeSolidBrush(frameColour()));
    const auto back = getThemeSolidBrush(backgroundColour);
    // The two strips cover what WM_NCCALCSIZE takes from the client area inside the border. The
    // right one also lies under the button, so it has to be filled before the button is drawn.
    dc.FillRect(RECT{1, 1, p + 1, cy - 1}, back);
    dc.FillRect(RECT{cx - p - b - 1, 1, cx - 1, cy - 1}, back);
    if (!clearButtonVisible) return;
    const RECT r = clearButtonRect();
    const bool enabled = pui::IsWindowEnabled(hwnd());
    COLORREF cross = textColour;
    if (clearButtonHot && enabled) {
        dc.FillRect(r, getThemeSolidBrush(hotClearButtonColour(backgroundColour, focusBorderColour)));
        cross = focusBorderColour;
    }
    // Comes last so that a disabled box shows its cross in the border colour.
    if (!enabled) cross = borderColour;
    const int s = docking::scaleForWindow(kCross96, hwnd());
    const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    platform::gfx::HGDIOBJ old = dc.SelectObject(docking::getThemePen(1, cross));
    dc.MoveToEx(mx - s, my - s, nullptr);
    // LineTo leaves out its end point, hence the extra pixel: with s = 3 the stroke covers the 7
    // pixels from mx - 3 to mx + 3.
    dc.LineTo(mx + s + 1, my + s + 1);
    dc.MoveToEx(mx - s, my + s, nullptr);
    dc.LineTo(mx + s + 1, my - s - 1);
    if (old) dc.SelectObject(old);
}

void QKFlatEdit::chooseFont() {
    // The parent's font, as the box was placed among its parent's texts; the theme's when it has none.
    const pui::HWND parent = pui::GetParent(hwnd());
    const auto* parentFont =
        parent != nullptr ? reinterpret_cast<const platform::gfx::HFONT*>(pui::SendMessage(parent, pui::WM_GETFONT, 0, 0))
                          : nullptr;
    // WM_GETFONT is answered with the address of a font object, not a handle value. The font is
    // copied into font_, since WM_SETFONT below passes an address too and the member lives as long
    // as the control.
    font_ = parentFont != nullptr && *parentFont ? *parentFont : docking::getThemeFont(hwnd());
    pui::SendMessage(hwnd(), pui::WM_SETFONT, reinterpret_cast<WPARAM>(&font_), 1);
    // Marks the font as picked here, so that a DPI change picks it again; a font already set when
    // WM_CREATE ran is left alone.
    ownsFont = true;
}

void QKFlatEdit::applyColours() {
    pui::SendMessage(hwnd(), pui::EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(backgroundColour));
    pui::SendMessage(hwnd(), pui::EM_SETTEXTCOLOURS, static_cast<WPARAM>(textColour),
                     static_cast<LPARAM>(averageColour(backgroundColour, textColour)));
}

void QKFlatEdit::recalcFrame() {
    // Position and size stay as they are; SWP_FRAMECHANGED alone makes the system send
    // WM_NCCALCSIZE again.
    pui::SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
                      pui::SWP_FRAMECHANGED | pui::SWP_NOMOVE | pui::SWP_NOSIZE | pui::SWP_NOZORDER |
                          pui::SWP_NOACTIVATE);
}

void QKFlatEdit::setGbkByteLimit(std::size_t maxBytes, std::size_t maxBytesWithoutCr) {
    gbkLimit_ = maxBytes;
    gbkLimitWithoutCr_ = maxBytesWithoutCr;
    // The text held now becomes the one a refused change goes back to, because acceptedText_ is
    // not kept up while the limit is off.
    acceptedText_ = hwnd() != nullptr ? pui::GetWindowText(hwnd()) : std::u16string();
}

// The limit without carriage returns counts just when gbkLimit_ is set too. The text is measured
// after the edit control has already taken the change, so refusing means putting the old text
// back.
bool QKFlatEdit::keepWithinGbkLimit() {
    if (gbkLimit_ == 0 || hwnd() == nullptr) return true;
    const std::u16string text = pui::GetWindowText(hwnd());
    std::string gbk;
    platform::os::utf16ToGbk(text, gbk);
    // Counting bytes is enough, as the second byte of a GBK character is never as low as '\r'. A
    // text of a, CR, LF, b has 4 bytes and 3 without the CR.
    const std::size_t withoutCr = gbk.size() - static_cast<std::size_t>(std::count(gbk.begin(), gbk.end(), '\r'));
    if (gbk.size() <= gbkLimit_ && (gbkLimitWithoutCr_ == 0 || withoutCr <= gbkLimitWithoutCr_)) {
        acceptedText_ = text;
        return true;
    }
    // The refused input went in where the texts start to differ: the caret goes back there. Putting
    // the accepted text back is itself a change, which this check takes.
    const std::u16string before = acceptedText_;
    // If abc was accepted and the box now holds abXc, the texts part at index 2 and the caret goes
    // there. Both ends are passed because either text may be the shorter one.
    const auto differ = std::mismatch(before.begin(), before.end(), text.begin(), text.end()).first;
    const auto caret = static_cast<pui::WPARAM>(differ - before.begin());
    // This sends a nested EN_CHANGE that runs this method again and assigns acceptedText_, so the
    // restored text comes from the copy in before.
    pui::SetWindowTextW(hwnd(), before.c_str());
    pui::SendMessage(hwnd(), pui::EM_SETSEL, caret, static_cast<pui::LPARAM>(caret));
    return false;
}

LRESULT QKFlatEdit::windowProc(UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case pui::WM_CREATE: {
        const LRESULT r = defWindowProc(m, w, l);
        // -1 reports a failed creation, so nothing more is set up.
        if (r == -1) return r;
        if (pui::SendMessage(hwnd(), pui::WM_GETFONT, 0, 0) == 0) chooseFont();
        applyColours();
        clearButtonVisible = clearButtonEnabled && pui::GetWindowTextLengthW(hwnd()) > 0;
        if (!cueText.empty())
            pui::SendMessage(hwnd(), pui::EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(cueText.c_str()));
        pui::InvalidateRect(hwnd(), nullptr, false);
        return r;
    }
    case pui::WM_NCCALCSIZE: {
        defWindowProc(m, w, l);
        auto* rc = reinterpret_cast<RECT*>(l);
        if (rc == nullptr) return 0;
        const int p = margin();
        // With a margin of 3 and a button of 20, a window 100 wide keeps a client area from 4 to
        // 76.
        rc->left += p + 1;
        rc->top += 1;
        rc->right -= clearButtonWidth() + p + 1;
        rc->bottom -= 1;
        // A box too narrow or too low for its frame gets an empty client area instead of an
        // inverted one.
        if (rc->right < rc->left) rc->right = rc->left;
        if (rc->bottom < rc->top) rc->bottom = rc->top;
        return 0;
    }
    case pui::WM_NCPAINT: {
        // Here w is read as a pointer to the DC to paint on; when it is null nothing is drawn.
        auto* dc = reinterpret_cast<platform::gfx::DC*>(w);
        if (dc != nullptr) paintFrame(*dc);
        return 0;
    }
    case pui::WM_NCHITTEST:
        // HTBORDER makes the system send mouse input over the button as the non-client messages
        // handled below.
        if (inClearButton(l)) return pui::HTBORDER;
        break;
    case pui::WM_NCLBUTTONDOWN:
        if (pui::IsWindowEnabled(hwnd()) && inClearButton(l)) {
            // Emptying the text raises EN_CHANGE, and that path hides the button and calls
            // onChange.
            pui::SetWindowTextW(hwnd(), u"");
            pui::SetFocus(hwnd());
            return 0;
        }
        break;
    case pui::WM_NCMOUSEMOVE: {
        const bool hot = inClearButton(l) && pui::IsWindowEnabled(hwnd());
        setHot(hot);
        if (hot) {
            // A leave request ends once its WM_NCMOUSELEAVE is delivered, so it is made again on
            // each move over the button.
            pui::TRACKMOUSEEVENT tme{pui::TME_LEAVE | pui::TME_NONCLIENT, hwnd(), 0};
            pui::TrackMouseEvent(&tme);
        }
        break;
    }
    case pui::WM_NCMOUSELEAVE:
        setHot(false);
        return 0;
    case pui::WM_MOUSEMOVE:
        // The pointer is now over the client area and so has left the button.
        setHot(false);
        break;
    case pui::WM_ENABLE: {
        const LRESULT r = defWindowProc(m, w, l);
        // Set directly instead of through setHot, which would skip the repaint for a button that
        // was not hot, although the cross colour depends on the enabled state.
        clearButtonHot = false;
        repaintFrame();
        return r;
    }
    case pui::WM_SHOWWINDOW: {
        const LRESULT r = defWindowProc(m, w, l);
        if (w == 0 && clearButtonHot) setHot(false);
        return r;
    }
    case pui::WM_SETFOCUS:
    case pui::WM_KILLFOCUS: {
        const LRESULT r = defWindowProc(m, w, l);
        // frameColour reads this flag, so it is set before the repaint is requested.
        focused = m == pui::WM_SETFOCUS;
        pui::InvalidateRect(hwnd(), nullptr, false);  // the frame is painted with the client
        return r;
    }
    case pui::OCM_COMMAND:
        if (pui::HIWORD(w) == pui::EN_CHANGE) {
            if (!keepWithinGbkLimit()) return 0;  // the undo notified on its own
            const bool visible = clearButtonEnabled && pui::GetWindowTextLengthW(hwnd()) > 0;
            // The frame is recalculated just when the text turns from empty to non-empty or back,
            // not at each keystroke.
            if (visible != clearButtonVisible) {
                clearButtonVisible = visible;
                if (!visible) clearButtonHot = false;
                recalcFrame();
            }
            pui::InvalidateRect(hwnd(), nullptr, false);
            if (onChange) onChange(pui::GetWindowText(hwnd()));
            return 0;
        }
        break;
    case pui::WM_DPICHANGED_AFTERPARENT:
        clearButtonHot = false;
        // The parent has handled the DPI change by now, so its current font can be taken over.
        if (ownsFont) chooseFont();
        recalcFrame();
        pui::InvalidateRect(hwnd(), nullptr, true);
        return 0;
    default: break;
    }
    return defWindowProc(m, w, l);
}

void applyDialogEditLook(QKFlatEdit& edit, pui::COLORREF borderColour) {
    edit.backgroundColour = 0x1E1E1E;
    edit.textColour = 0xDCDCDC;
    edit.borderColour = borderColour;
    // A COLORREF has red in its lowest byte, so this is blue 0xCC, green 0x7A and red 0.
    edit.focusBorderColour = 0xCC7A00;
    pui::SetWindowPos(edit.hwnd(), nullptr, 0, 0, 0, 0,
                      pui::SWP_FRAMECHANGED | pui::SWP_NOMOVE | pui::SWP_NOSIZE | pui::SWP_NOZORDER);
    pui::InvalidateRect(edit.hwnd(), nullptr, true);
    const chart::engine::UiScaleFontSet* set = chart::engine::getUIScaleFontSet();
    // Without a Normal font in the set the box keeps the font it has.
    if (set->fontHandles[chart::engine::Normal] != nullptr)
        pui::SendMessage(edit.hwnd(), pui::WM_SETFONT,
                         reinterpret_cast<pui::WPARAM>(set->fontHandles[chart::engine::Normal]), 1);
}

}  // namespace ui::controls
