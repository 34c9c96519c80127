/*
 * Builds a 10 by 10 grid of numbers and hands the clicked one to a callback. Opening measures one
 * cell from the picker font, lays out the rectangles, sizes and places the window, then activates
 * it and takes the capture; messages drive the rest. Painting and hit testing read the same
 * rectangles, so what is drawn and what can be clicked agree. A pick leaves through finishWith,
 * which destroys the picker before the callback runs, so members must not be touched after that
 * call.
 */
#include "ui/controls/popups/num_select_popup.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"
#include "ui/docking/buffered_paint.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {
constexpr const char* kNumSelectClass = "CPopupNumSelectWnd";
constexpr pui::COLORREF kHot = 0x808080, kWhite = 0xFFFFFF, kBlack = 0x000000;

const gfx::HFONT& pickerFont() { return uiFont(chart::engine::NormalAlt); }
}  // namespace

CPopupNumSelectWnd* CPopupNumSelectWnd::show(pui::POINT pt, std::function<void(int)> pick, int maximum) {
    if (!pui::IsClassRegistered(kNumSelectClass)) pui::RegisterClass(pui::WNDCLASS{kNumSelectClass, 0, nullptr, nullptr});
    auto* p = new CPopupNumSelectWnd;
    const pui::HWND owner = applicationMainWindow();
    // "选择数字"
    if (!p->create(kNumSelectClass, u"\u9009\u62e9\u6570\u5b57", pui::WS_POPUP | pui::WS_VISIBLE, pui::WS_EX_TOPMOST,
                   pui::RECT{100, 100, 300, 250}, owner)) {
        // No window was made, so the object is still owned here and is deleted by hand; after a
        // successful create it deletes itself once its window is gone.
        delete p;
        return nullptr;
    }
    p->onPick = std::move(pick);
    pui::HDC dc = pui::GetDC(p->hwnd());
    if (dc != nullptr) {
        gfx::HGDIOBJ old = dc->SelectObject(pickerFont());
        pui::SIZE ext{0, 0};
        // The longest label, 100, has three digits, so one measured extent serves all cells.
        dc->GetTextExtentPoint32A("000", 3, &ext);
        p->cellSize = ext;
        if (old) dc->SelectObject(old);
        pui::ReleaseDC(p->hwnd(), dc);
    }
    p->firstNumber = 1;
    // The cap of 100 matches the size of cellRects. A maximum of 0 or less leaves lastNumber below
    // firstNumber, so the loop in numberAt never runs.
    p->lastNumber = std::min(maximum, 100);
    p->layoutCells();
    // Ten cells and nine gaps of 5 after the left margin of 10 end at 10 * cx + 55, which leaves
    // 15 at the right. Downwards the cells end at 10 * cy + 50, which leaves 20.
    const int w = 10 * p->cellSize.cx + 70, h = 10 * p->cellSize.cy + 70;
    const pui::POINT at = placePicker(pt, w, h, chart::engine::getMonitorWorkArea(pt), scaled96(80), scaled96(50));
    pui::SetWindowPos(p->hwnd(), pui::HWND_TOPMOST, at.x, at.y, w, h, pui::SWP_SHOWWINDOW);
    pui::SetActiveWindow(p->hwnd());
    pui::SetCapture(p->hwnd());
    return p;
}

// Stores the cells row by row, number n at index n - 1. With cells of 20 by 16, number 37 has
// index 36, so row 3 and column 6, and its corner is at x = 10 + 6 * 25 = 160, y = 5 + 3 * 21 =
// 68.
void CPopupNumSelectWnd::layoutCells() {
    const int cw = cellSize.cx, ch = cellSize.cy;
    for (int e = 0; e < 10; ++e)
        for (int i = 0; i < 10; ++i) {
            const int x = 10 + i * (cw + 5), y = 5 + e * (ch + 5);
            cellRects[static_cast<size_t>(10 * e + i)] = pui::RECT{x, y, x + cw, y + ch};
        }
}

int CPopupNumSelectWnd::numberAt(pui::POINT client) const {
    for (int n = firstNumber; n <= lastNumber && n <= 100; ++n)
        if (pui::PtInRect(cellRects[static_cast<size_t>(n - 1)], client)) return n;
    // Gaps, margins and numbers above the maximum end here; 0 is free as the "nothing" answer
    // because the numbers start at 1.
    return 0;
}

void CPopupNumSelectWnd::paint() {
    pui::PaintScope paint(hwnd());
    pui::RECT client;
    pui::GetClientRect(hwnd(), &client);
    ui::docking::BufferedPaint buffer(paint.dc(), client);
    gfx::DC& dc = buffer.dc();
    const int dx = buffer.dx(), dy = buffer.dy();
    paintPickerBackground(dc, client, dx, dy);
    // The hovered cell is not stored: each paint asks for the cursor position, and a mouse move
    // only has to invalidate the window.
    pui::POINT cursor{0, 0};
    pui::GetCursorPos(&cursor);
    pui::ScreenToClient(hwnd(), &cursor);
    gfx::HGDIOBJ oldFont = dc.SelectObject(pickerFont());
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextAlign(gfx::TA_CENTER | gfx::TA_TOP);
    for (int n = 1; n <= 100; ++n) {
        const pui::RECT cell = cellRects[static_cast<size_t>(n - 1)];
        const bool pickable = n <= lastNumber;
        // The buffer's origin may differ from the client's, so drawing uses the shifted rectangle
        // while the cursor test below keeps the unshifted one.
        const pui::RECT drawn{cell.left + dx, cell.top + dy, cell.right + dx, cell.bottom + dy};
        if (pickable) dc.FillRect(drawn, gfx::CreateSolidBrush(pui::PtInRect(cell, cursor) ? kHot : kBlack));
        char text[8];
        const int len = std::snprintf(text, sizeof text, "%d", n);
        dc.SetTextColor(pickable ? kWhite : kHot);
        dc.TextOutA((drawn.left + drawn.right) / 2, drawn.top, text, len);
    }
    if (oldFont) dc.SelectObject(oldFont);
}

void CPopupNumSelectWnd::onLButtonDown(pui::LPARAM l) {
    // With the capture held, clicks beside the window arrive here too and must be sorted out
    // before the grid is asked.
    if (outsideWindow(l)) {
        destroyWindow();
        return;
    }
    const int n = numberAt(pui::POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)});
    if (n == 0) return;
    // The callback may open windows of its own: it runs after the picker let go of the capture.
    finishWith([pick = std::move(onPick), n] {
        // Both values live in the lambda, because the picker's own members no longer exist when it
        // runs.
        if (pick) pick(n);
    });
}

pui::LRESULT CPopupNumSelectWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
    switch (m) {
        case pui::WM_LBUTTONDOWN:
            onLButtonDown(l);
            return 0;
        case pui::WM_MOUSEMOVE:
            pui::InvalidateRect(hwnd(), nullptr, false);
            return 0;
        case pui::WM_PAINT:
            paint();
            return 0;
        default:
            break;
    }
    return PickerPopupBase::windowProc(m, w, l);
}

}  // namespace ui::controls
