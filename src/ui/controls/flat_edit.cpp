#include "ui/controls/flat_edit.h"

#include <utility>

#include "platform/gfx/dc.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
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
constexpr int kMargin96 = 3;
}

COLORREF averageColour(COLORREF a, COLORREF b) {
    return pui::RGB(static_cast<uint8_t>((pui::GetRValue(a) + pui::GetRValue(b)) / 2),
                    static_cast<uint8_t>((pui::GetGValue(a) + pui::GetGValue(b)) / 2),
                    static_cast<uint8_t>((pui::GetBValue(a) + pui::GetBValue(b)) / 2));
}

QKFlatEdit::QKFlatEdit() {
    const docking::ThemePalette& p = docking::QKThemeManager::instance().current();
    backgroundColour = p.editBackground;
    textColour = p.editText;
    borderColour = p.editBorder;
    focusBorderColour = p.focusHighlight;
}

QKFlatEdit::~QKFlatEdit() {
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
    pui::SendMessage(hwnd(), pui::EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(cueText.c_str()));
    pui::InvalidateRect(hwnd(), nullptr, false);
}

bool QKFlatEdit::cueShown() const {
    return !cueText.empty() && hwnd() != nullptr && pui::GetWindowTextLengthW(hwnd()) == 0;
}

int QKFlatEdit::margin() const { return docking::scaleForWindow(kMargin96, hwnd()); }

void QKFlatEdit::chooseFont() {
    font_ = docking::getThemeFont(hwnd());
    pui::SendMessage(hwnd(), pui::WM_SETFONT, reinterpret_cast<WPARAM>(&font_), 1);
    ownsFont = true;
}

void QKFlatEdit::applyColours() {
    pui::SendMessage(hwnd(), pui::EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(backgroundColour));
    pui::SendMessage(hwnd(), pui::EM_SETTEXTCOLOURS, static_cast<WPARAM>(textColour),
                     static_cast<LPARAM>(averageColour(backgroundColour, textColour)));
}

void QKFlatEdit::recalcFrame() {
    pui::SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
                      pui::SWP_FRAMECHANGED | pui::SWP_NOMOVE | pui::SWP_NOSIZE | pui::SWP_NOZORDER |
                          pui::SWP_NOACTIVATE);
}

LRESULT QKFlatEdit::windowProc(UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case pui::WM_CREATE: {
        const LRESULT r = defWindowProc(m, w, l);
        if (r == -1) return r;
        if (pui::SendMessage(hwnd(), pui::WM_GETFONT, 0, 0) == 0) chooseFont();
        applyColours();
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
        rc->left += p + 1;
        rc->top += 1;
        rc->right -= p + 1;
        rc->bottom -= 1;
        if (rc->right < rc->left) rc->right = rc->left;
        if (rc->bottom < rc->top) rc->bottom = rc->top;
        return 0;
    }
    case pui::WM_NCPAINT: {
        auto* dc = reinterpret_cast<platform::gfx::DC*>(w);
        if (dc == nullptr) return 0;
        RECT wr;
        pui::GetWindowRect(hwnd(), &wr);
        const int cx = wr.right - wr.left, cy = wr.bottom - wr.top, p = margin();
        dc->FrameRect(RECT{0, 0, cx, cy}, getThemeSolidBrush(frameColour()));
        const auto back = getThemeSolidBrush(backgroundColour);
        dc->FillRect(RECT{1, 1, p + 1, cy - 1}, back);
        dc->FillRect(RECT{cx - p - 1, 1, cx - 1, cy - 1}, back);
        return 0;
    }
    case pui::WM_SETFOCUS:
    case pui::WM_KILLFOCUS: {
        const LRESULT r = defWindowProc(m, w, l);
        focused = m == pui::WM_SETFOCUS;
        pui::InvalidateRect(hwnd(), nullptr, false);  // the frame is painted with the client
        return r;
    }
    case pui::OCM_COMMAND:
        if (pui::HIWORD(w) == pui::EN_CHANGE) {
            pui::InvalidateRect(hwnd(), nullptr, false);
            if (onChange) onChange(pui::GetWindowText(hwnd()));
            return 0;
        }
        break;
    case pui::WM_DPICHANGED_AFTERPARENT:
        if (ownsFont) chooseFont();
        recalcFrame();
        pui::InvalidateRect(hwnd(), nullptr, true);
        return 0;
    default: break;
    }
    return defWindowProc(m, w, l);
}

}  // namespace ui::controls
