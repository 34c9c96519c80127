/*
 * Lets the user choose a colour from a 70-cell palette, or mix one with a saturation and value
 * square and a hue bar. The mixed colour is kept as hue, saturation and value: mouse input changes
 * them and paint derives the gradients, markers, preview and hex text from them. layoutRects sets
 * the rectangles that painting and hit testing share, and its sums must agree with the window size
 * computed in show. A palette cell or the OK button ends in pick, which passes the callback to
 * finishWith; a press outside closes without a pick.
 */
#include "ui/controls/popups/color_picker_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/image.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"
#include "ui/docking/buffered_paint.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {

constexpr const char* kColourPickerClass = "CPopupColorPickerWnd";
constexpr pui::COLORREF kFrame = 0x82604D, kBarFrame = 0x505050, kOkFill = 0x302F2D, kOkText = 0xD2D2D2;

// Clamps first, so small rounding errors outside 0 to 1 cannot spill into a neighbouring byte.
// Adding 0.5 rounds to nearest: 0.5 gives 128.
int channel(double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); }
// A COLORREF holds red in its lowest byte, so rgb(1, 0.5, 0) is 0x0080FF.
pui::COLORREF rgb(double r, double g, double b) {
  return static_cast<pui::COLORREF>(channel(r) | channel(g) << 8 | channel(b) << 16);
}

// c is the spread between the largest and smallest channel, x the middle channel's share, and m
// lifts all three to the wanted lightness. Hue 30, s 0.9, l 0.8 gives c = 0.36, x = 0.18, m =
// 0.62, hence (0.98, 0.80, 0.62). The hue is not wrapped here, so it must already lie in 0 to 360.
pui::COLORREF hslToColour(double hue, double s, double l) {
  const double c = (1 - std::fabs(2 * l - 1)) * s;
  const double hp = hue / 60.0;
  const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  const double m = l - c / 2;
  return rgb(r + m, g + m, b + m);
}

// The line runs on r.right and r.bottom themselves, which a fill of the same rectangle leaves out.
// For an outline inside an area, pass right - 1 and bottom - 1, as paint does for the client
// frame.
void frame(gfx::DC& dc, const pui::RECT& r, pui::COLORREF colour) {
  const gfx::HGDIOBJ old = dc.SelectObject(ce::getCachedPen(1, colour));
  const pui::POINT pts[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  dc.Polyline(pts, 5);
  if (old) dc.SelectObject(old);
}

void fillGradient(gfx::DC& dc, const pui::RECT& r, const std::function<pui::COLORREF(int, int, int, int)>& at) {
  const int w = pui::Width(r), h = pui::Height(r);
  // Callers' colour functions divide by w - 1 and h - 1, so sizes below 2 are refused here.
  if (w < 2 || h < 2) return;
  gfx::Image img(w, h, gfx::PixelFormat::Argb32Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const pui::COLORREF c = at(x, y, w, h);
      // Swaps red and blue, since the image wants red in bits 16 to 23: 0x0080FF becomes
      // 0xFFFF8000. Alpha is full, so premultiplying would change nothing.
      img.setPixel(x, y, 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    }
  dc.GpDrawImage(img, static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(w),
                 static_cast<float>(h), 1.0f, gfx::Interpolation::NearestNeighbor);
}

}  // namespace

// Built once, on the first call. The first row runs from white to black; the six below hold ten
// hues with lightness falling from 0.8 to 0.3. Index 33 is k = 2, col = 3: hue 120 at lightness
// 0.6.
const std::array<pui::COLORREF, 70>& colourPalette() {
  static const std::array<pui::COLORREF, 70> palette = [] {
    std::array<pui::COLORREF, 70> p{};
    const pui::COLORREF greys[10] = {0xFFFFFF, 0xE3E3E3, 0xC7C7C7, 0xAAAAAA, 0x8E8E8E,
                                     0x727272, 0x555555, 0x393939, 0x1D1D1D, 0x000000};
    std::copy(std::begin(greys), std::end(greys), p.begin());
    const double hues[10] = {0, 30, 60, 120, 180, 210, 240, 270, 300, 330};
    for (int k = 0; k < 6; ++k)
      for (int col = 0; col < 10; ++col)
        p[static_cast<size_t>(10 + k * 10 + col)] = hslToColour(hues[col], 0.9, 0.8 - 0.1 * k);
    return p;
  }();
  return palette;
}

pui::COLORREF hsvToColour(double hue, double s, double v) {
  // fmod keeps the sign, so a negative hue needs the second step: -30 becomes 330, and 360 becomes
  // 0.
  hue = std::fmod(hue, 360.0);
  if (hue < 0) hue += 360.0;
  // Hue 210, s 0.5, v 0.8 gives c = 0.4, x = 0.2, m = 0.4 and falls in the fourth sector, hence
  // (0.4, 0.6, 0.8).
  const double c = v * s, hp = hue / 60.0, x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  return rgb(r + m, g + m, b + m);
}

// The inverse of hsvToColour, up to rounding. Grey has no hue and gets 0, and black gets
// saturation 0, which also avoids dividing by zero. 0x0080FF gives a hue of about 30 with s and v
// both 1.
void colourToHsv(pui::COLORREF colour, double& hue, double& s, double& v) {
  const double r = (colour & 0xFF) / 255.0, g = (colour >> 8 & 0xFF) / 255.0, b = (colour >> 16 & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  v = mx;
  s = mx == 0 ? 0 : d / mx;
  if (d == 0)
    hue = 0;
  else if (mx == r)
    hue = 60 * std::fmod((g - b) / d, 6.0);
  else if (mx == g)
    hue = 60 * ((b - r) / d + 2);
  else
    hue = 60 * ((r - g) / d + 4);
  // The red sector goes negative when blue exceeds green: (1, 0, 0.5) gives -30, stored as 330.
  if (hue < 0) hue += 360;
}

// Direction 0 points down, 1 points up and any other value points right. The tip lies midway along
// the opposite edge of r.
void drawChevron(gfx::DC* hdc, const pui::RECT& r, int direction, pui::COLORREF colour) {
  if (hdc == nullptr) return;
  const gfx::HPEN pen = ce::getCachedPen(1, colour);
  if (!pen) return;
  const gfx::HGDIOBJ old = hdc->SelectObject(pen);
  pui::POINT pts[3];
  if (direction == 0) {
    pts[0] = {r.left, r.top}, pts[1] = {(r.left + r.right) / 2, r.bottom}, pts[2] = {r.right, r.top};
  } else if (direction == 1) {
    pts[0] = {r.left, r.bottom}, pts[1] = {(r.left + r.right) / 2, r.top}, pts[2] = {r.right, r.bottom};
  } else {
    pts[0] = {r.left, r.top}, pts[1] = {r.right, (r.top + r.bottom) / 2}, pts[2] = {r.left, r.bottom};
  }
  hdc->Polyline(pts, 3);
  if (old) hdc->SelectObject(old);
}

CPopupColorPickerWnd* CPopupColorPickerWnd::show(pui::POINT pt, pui::COLORREF colour, PickCallback onPick) {
  // Builds the palette up front, so the first paint finds it ready.
  colourPalette();
  if (!pui::IsClassRegistered(kColourPickerClass))
    pui::RegisterClass(pui::WNDCLASS{kColourPickerClass, 0, nullptr, nullptr});
  auto* picker = new CPopupColorPickerWnd();
  if (!picker->create(kColourPickerClass, u"颜色", pui::WS_POPUP | pui::WS_VISIBLE, pui::WS_EX_TOPMOST,
                      pui::RECT{100, 100, 200, 200}, applicationMainWindow())) {
    delete picker;
    return nullptr;
  }
  picker->onPick = std::move(onPick);
  picker->currentColour = colour;
  // Starts the square and the hue bar at the given colour. currentColour is kept separately and
  // only marks the matching palette cell.
  colourToHsv(colour, picker->hue, picker->saturation, picker->value);
  const int g = scaled96(3), c = scaled96(18), m = scaled96(8);
  // At a scale of 1 this is 8 + 180 + 27 + 8 = 223 wide and 302 high. layoutRects ends its last
  // row at 294, which leaves the margin of 8; a change to one needs the same change in the other.
  const int width = m + 10 * c + 9 * g + m;
  const int height = m + 7 * c + 6 * g + scaled96(6) + scaled96(90) + scaled96(6) + scaled96(12) + scaled96(6) +
                     scaled96(22) + m;
  const pui::RECT work = ce::getMonitorWorkArea(pt);
  int x = pt.x, y = pt.y;
  if (x + width > work.right - 10) x = work.right - width - 10;
  if (y + height > work.bottom - 10) y = work.bottom - height - 10;
  // Left and top are applied last, so they win if the picker does not fit the work area.
  x = std::max(x, static_cast<int>(work.left));
  y = std::max(y, static_cast<int>(work.top));
  pui::SetWindowPos(picker->hwnd(), pui::HWND_TOPMOST, x, y, width, height, pui::SWP_SHOWWINDOW);
  // Done before the first paint, so that an early click already finds its rectangles.
  picker->layoutRects();
  // With the capture, presses outside the picker and drags past its edge still arrive here.
  pui::SetCapture(picker->hwnd());
  return picker;
}

// Cells fill row by row: at a scale of 1, cell 23 is column 3 of row 2, at x = 8 + 3 * 21 = 71 and
// y = 8 + 2 * 21 = 50. Each block below starts from the bottom of the one above.
void CPopupColorPickerWnd::layoutRects() {
  const int g = scaled96(3), c = scaled96(18), m = scaled96(8);
  const int gridRight = m + 10 * c + 9 * g, gridBottom = m + 7 * c + 6 * g;
  for (int i = 0; i < 70; ++i) {
    const int x = m + (i % 10) * (c + g), y = m + (i / 10) * (c + g);
    cellRects[static_cast<size_t>(i)] = pui::RECT{x, y, x + c, y + c};
  }
  svRect = pui::RECT{m, gridBottom + scaled96(6), gridRight, gridBottom + scaled96(6) + scaled96(90)};
  hueRect = pui::RECT{m, svRect.bottom + scaled96(6), gridRight, svRect.bottom + scaled96(18)};
  previewRect = pui::RECT{m, hueRect.bottom + scaled96(6), m + scaled96(22), hueRect.bottom + scaled96(6) + scaled96(22)};
  okRect = pui::RECT{gridRight - scaled96(48), previewRect.top, gridRight, previewRect.top + scaled96(22)};
}

void CPopupColorPickerWnd::paint() {
  pui::PaintScope scope(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  ui::docking::BufferedPaint buffer(scope.dc(), client);
  gfx::DC& dc = buffer.dc();
  // Computed again on each paint, so the rectangles follow a changed scale.
  layoutRects();
  dc.FillRect(client, ce::getCachedSolidBrush(0x000000));
  frame(dc, pui::RECT{client.left, client.top, client.right - 1, client.bottom - 1}, kFrame);
  // The hover position is read from the system at paint time, so no member has to track it.
  pui::POINT cursor{};
  pui::GetCursorPos(&cursor);
  pui::ScreenToClient(hwnd(), &cursor);
  const auto& palette = colourPalette();
  for (size_t i = 0; i < 70; ++i) {
    const pui::RECT& r = cellRects[i];
    dc.FillRect(r, ce::getCachedSolidBrush(palette[i]));
    if (palette[i] == currentColour || pui::PtInRect(r, cursor))
      frame(dc, pui::RECT{r.left - 2, r.top - 2, r.right + 1, r.bottom + 1}, 0xFFFFFF);
  }
  const double h = hue;
  fillGradient(dc, svRect, [h](int x, int y, int w, int hh) {
    // Dividing by w - 1 and hh - 1 lets the last pixel reach exactly 1: saturation grows to the
    // right and value falls downwards.
    return hsvToColour(h, static_cast<double>(x) / (w - 1), 1 - static_cast<double>(y) / (hh - 1));
  });
  frame(dc, svRect, kBarFrame);
  const int sw = pui::Width(svRect), sh = pui::Height(svRect), rr = scaled96(5);
  // The reverse of updateSquare, so the ring sits where the mouse put it. In a square 207 wide,
  // saturation 0.5 is 103 pixels from the left.
  const int mx = svRect.left + static_cast<int>((sw - 1) * saturation), my = svRect.top + static_cast<int>((sh - 1) * (1 - value));
  // The empty brush keeps the ring's inside transparent. The old brush and pen are held until the
  // hue marker is drawn as well.
  const gfx::HGDIOBJ oldBrush = dc.SelectObject(gfx::GetStockObject(gfx::NULL_BRUSH));
  const gfx::HGDIOBJ oldPen = dc.SelectObject(ce::getCachedPen(1, 0xFFFFFF));
  dc.Ellipse(mx - rr, my - rr, mx + rr, my + rr);
  fillGradient(dc, hueRect, [](int x, int, int w, int) { return hsvToColour(x * 360.0 / (w - 1), 1, 1); });
  frame(dc, hueRect, kBarFrame);
  const int hx = hueRect.left + static_cast<int>((pui::Width(hueRect) - 1) * hue / 360);
  dc.SelectObject(ce::getCachedPen(1, 0xFFFFFF));
  dc.MoveToEx(hx, hueRect.top - 2, nullptr);
  dc.LineTo(hx, hueRect.bottom + 2);
  if (oldBrush) dc.SelectObject(oldBrush);
  if (oldPen) dc.SelectObject(oldPen);

  const pui::COLORREF chosen = chosenColour();
  dc.FillRect(previewRect, ce::getCachedSolidBrush(chosen));
  // Exactly room for the hash sign, six digits and the terminating zero. Red is printed first,
  // although it is the lowest byte.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", chosen & 0xFF, chosen >> 8 & 0xFF, chosen >> 16 & 0xFF);
  const gfx::HGDIOBJ oldFont = dc.SelectObject(uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextAlign(gfx::TA_LEFT);
  pui::SIZE ext{0, 0};
  dc.GetTextExtentPoint32A(hex, 7, &ext);
  dc.SetTextColor(0xFFFFFF);
  dc.TextOutA(previewRect.right + scaled96(8), previewRect.top + (pui::Height(previewRect) - ext.cy) / 2, hex, 7);
  dc.FillRect(okRect, ce::getCachedSolidBrush(kOkFill));
  // TextOutA takes bytes in the GBK code page, so the UTF-8 literal is converted before it is
  // measured and drawn.
  const std::string ok = platform::os::utf8ToGbk("确定");
  dc.GetTextExtentPoint32A(ok.c_str(), static_cast<int>(ok.size()), &ext);
  dc.SetTextColor(pui::PtInRect(okRect, cursor) ? 0xFFFFFF : kOkText);
  dc.TextOutA(okRect.left + (pui::Width(okRect) - ext.cx) / 2, okRect.top + (pui::Height(okRect) - ext.cy) / 2,
              ok.c_str(), static_cast<int>(ok.size()));
  if (oldFont) dc.SelectObject(oldFont);
}

// The clamp keeps a drag beyond the square on its nearest edge. With a height of 90, 89 pixels
// down gives value 0. Sizes below 2 would divide by zero and are ignored.
void CPopupColorPickerWnd::updateSquare(pui::POINT p) {
  const int w = pui::Width(svRect), h = pui::Height(svRect);
  if (w < 2 || h < 2) return;
  saturation = std::clamp(static_cast<double>(p.x - svRect.left) / (w - 1), 0.0, 1.0);
  value = 1 - std::clamp(static_cast<double>(p.y - svRect.top) / (h - 1), 0.0, 1.0);
}

// Maps the bar to 0 to 360 with both ends included; both ends show the same red because
// hsvToColour wraps 360 to 0.
void CPopupColorPickerWnd::updateHue(pui::POINT p) {
  const int w = pui::Width(hueRect);
  if (w > 1) hue = std::clamp(static_cast<double>(p.x - hueRect.left) / (w - 1), 0.0, 1.0) * 360;
}

// The closure owns the callback and the colour, so the report reads nothing from the picker.
void CPopupColorPickerWnd::pick(pui::COLORREF colour) {
  PickCallback cb = std::move(onPick);
  finishWith([cb = std::move(cb), colour] {
    if (cb) cb(colour);
  });
}

// A press in the square or on the hue bar takes effect at once and starts a drag; a press on a
// cell or OK finishes. Clicks on the gaps return early without a repaint.
void CPopupColorPickerWnd::onLButtonDown(pui::LPARAM l) {
  if (outsideWindow(l)) {
    destroyWindow();
    return;
  }
  const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  for (size_t i = 0; i < 70; ++i)
    if (pui::PtInRect(cellRects[i], p)) {
      pick(colourPalette()[i]);
      return;
    }
  if (pui::PtInRect(svRect, p)) {
    draggingSv = true;
    updateSquare(p);
  } else if (pui::PtInRect(hueRect, p)) {
    draggingHue = true;
    updateHue(p);
  } else if (pui::PtInRect(okRect, p)) {
    pick(chosenColour());
    return;
  } else {
    return;
  }
  pui::InvalidateRect(hwnd(), nullptr, false);
}

pui::LRESULT CPopupColorPickerWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_ERASEBKGND:
      return 1;
    case pui::WM_LBUTTONDOWN:
      onLButtonDown(l);
      return 0;
    case pui::WM_MOUSEMOVE: {
      const pui::POINT p{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
      // A press starts a drag in the square or on the bar, not both. The drag goes on outside its
      // rectangle, where the clamping in the update methods holds it at the edge.
      if (draggingSv) updateSquare(p);
      if (draggingHue) updateHue(p);
      // Needed even without a drag, because paint works out the hover outline from the cursor.
      pui::InvalidateRect(hwnd(), nullptr, false);
      return 0;
    }
    case pui::WM_LBUTTONUP:
      // Clears both flags without asking which drag was active, then lets the base class see the
      // message as well.
      draggingSv = draggingHue = false;
      break;
    default:
      break;
  }
  return PickerPopupBase::windowProc(m, w, l);
}

}  // namespace ui::controls
