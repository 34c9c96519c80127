/*
 * Builds a message box in one pass and leaves it to run on its own. showEx creates the window,
 * cuts and wraps the text, measures it against the buttons and the caption, then places and
 * presents the popup. paintBody and layoutButtons repeat the margins used in that measurement, so
 * the three have to change together. A click passes the button's code to closeWithResult, and
 * closeAction turns a code into the call to make.
 */
#include "ui/controls/popups/confirm_wnd.h"

#include <algorithm>
#include <cstring>

#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/monitors.h"
#include "platform/ui/styles.h"
#include "ui/controls/control_text.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {

// The label is stored as GBK. name starts zero-filled and strncpy writes at most 31 of its 32
// bytes, so it stays terminated.
ConfirmButton button(int32_t code, const char* utf8) {
  ConfirmButton b;
  b.code = code;
  const std::string gbk = platform::os::utf8ToGbk(utf8);
  std::strncpy(b.name, gbk.c_str(), sizeof b.name - 1);
  return b;
}

}  // namespace

// The order here is the order on screen from left to right, and layoutButtons gives the first
// entry the primary colours. roundButtons has room for three.
std::vector<ConfirmButton> CPopupConfirmWnd::buttonsForKind(int32_t kind) {
  switch (kind) {
    case 1:
      return {button(ConfirmOk, "确定"), button(ConfirmCancel, "取消")};
    case 2:
      return {button(ConfirmYes, "是"), button(ConfirmNo, "否")};
    case 3:
      return {button(ConfirmYes, "是"), button(ConfirmNo, "否"), button(ConfirmCancel, "取消")};
    default:
      return {button(ConfirmOk, "确定")};
  }
}

// Empty lines inside the text survive, those at its end go: "a\n\nb\n\n" gives "a", "", "b". An
// empty text gives one empty line.
std::vector<std::string> CPopupConfirmWnd::splitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  while (out.size() >= 2 && out.back().empty()) out.pop_back();
  if (out.empty()) out.emplace_back();
  return out;
}

std::vector<std::string> CPopupConfirmWnd::wrapLines(const std::vector<std::string>& in, int maxWidth,
                                                     const gfx::HFONT& font) {
  std::vector<std::string> out;
  for (const std::string& line : in) {
    // A maxWidth of zero or less turns wrapping off.
    if (maxWidth <= 0 || gbkTextWidth(line.c_str(), font) <= maxWidth) {
      out.push_back(line);
      continue;
    }
    std::string piece;
    for (size_t p = 0; p < line.size();) {
      const size_t n = gbkCharBytes(line, p);
      std::string longer = piece + line.substr(p, n);
      // Breaking needs a non-empty piece, so a character wider than maxWidth still gets a line of
      // its own. With maxWidth 30 and characters 12 wide, "abcde" becomes "ab", "cd", "e".
      if (!piece.empty() && gbkTextWidth(longer.c_str(), font) > maxWidth) {
        out.push_back(piece);
        piece = line.substr(p, n);
      } else {
        piece = std::move(longer);
      }
      p += n;
    }
    out.push_back(piece);
  }
  return out;
}

CPopupConfirmWnd* CPopupConfirmWnd::show(const char* title, const char* text, int32_t kind,
                                         std::function<void(int32_t)> onResult, int32_t alignment) {
  return showEx(title, text, kind, std::move(onResult), alignment);
}

CPopupConfirmWnd* CPopupConfirmWnd::showEx(const char* title, const char* text, int32_t kind,
                                           std::function<void(int32_t)> onResult, int32_t alignment) {
  pui::HWND owner = pui::GetActiveWindow();
  if (owner == nullptr) owner = applicationMainWindow();
  auto* popup = new CPopupConfirmWnd();
  if (!popup->createWithTitle(title, owner)) {
    delete popup;
    return nullptr;
  }
  popup->titleTextCopy = title != nullptr ? title : "";
  popup->text = text != nullptr ? text : "";
  popup->kind = kind;
  popup->alignment = alignment;
  popup->onResult = std::move(onResult);
  popup->buttons = buttonsForKind(kind);

  const gfx::HFONT& font = uiFont(ce::Normal);
  const int b = popup->borderWidth();
  pui::RECT anchor{0, 0, pui::GetSystemMetrics(pui::SM_CXSCREEN), pui::GetSystemMetrics(pui::SM_CYSCREEN)};
  if (owner != nullptr && pui::IsWindow(owner)) pui::GetWindowRect(owner, &anchor);
  const pui::RECT work = ce::getMonitorWorkArea(pui::POINT{(anchor.left + anchor.right) / 2, (anchor.top + anchor.bottom) / 2});
  // A text wider than the work area wraps at the room the frame and margins leave in it.
  const int room = pui::Width(work) - 2 * b - scaled96(24) - scaled96(24);
  popup->lines = wrapLines(splitLines(popup->text), room, font);

  int wText = 0;
  for (const std::string& line : popup->lines) wText = std::max(wText, gbkTextWidth(line.c_str(), font));
  const int hText = static_cast<int>(popup->lines.size()) * uiLineHeight();
  const int n = static_cast<int>(popup->buttons.size());
  const int wButtons = n * scaled96(84) + (n - 1) * scaled96(16);
  // The widest of text, button row and caption decides, with a floor that makes the width 280 once
  // both borders are added. If scaled96 leaves sizes unchanged, three buttons take 3 * 84 + 2 * 16
  // = 284, plus 48 of margins = 332.
  const int cw = std::max({scaled96(24) + scaled96(24) + std::max(wText, wButtons),
                           popup->captionTextWidth(&gfx::ScreenMeasuringDC()), 2 * (140 - b)});
  const int ch = std::max(scaled96(16) + scaled96(16) + hText + scaled96(18) + scaled96(30),
                          140 - b - popup->captionHeight());
  // layoutBody reads buttons and paintBody reads lines, so both are filled before the popup is
  // placed and shown.
  popup->placeCentered(cw, ch, owner);
  popup->presentOwned(owner);
  return popup;
}

void CPopupConfirmWnd::layoutBody(const pui::RECT& r) { layoutButtons(r); }

void CPopupConfirmWnd::layoutButtons(const pui::RECT& r) {
  const int n = std::min(static_cast<int>(buttons.size()), 3);
  const int w = scaled96(84), g = scaled96(16), h = scaled96(30);
  int x = r.left + (pui::Width(r) - n * w - (n - 1) * g) / 2;
  const int y = r.bottom - scaled96(16) - h;
  for (int i = 0; i < n; ++i) {
    ZRRoundButton& rb = roundButtons[i];
    const pui::RECT br{x, y, x + w, y + h};
    // Layout can run again for the same popup: the first pass creates each child button, later
    // ones just move it.
    if (rb.hwnd() == nullptr)
      rb.createChild(hwnd(), br, static_cast<pui::UINT>(0x2101 + i));
    else
      pui::MoveWindow(rb.hwnd(), br.left, br.top, w, h, true);
    rb.setText(buttons[static_cast<size_t>(i)].name);
    rb.setColors(i == 0 ? primaryButtonColors : secondaryButtonColors);
    const int32_t code = buttons[static_cast<size_t>(i)].code;
    rb.setClickHandler([this, code](int32_t) { closeWithResult(code); });
    x += w + g;
  }
}

void CPopupConfirmWnd::paintBody(gfx::DC& dc, const pui::RECT& r) {
  int y = r.top + scaled96(16);
  int x;
  if (alignment == 1) {
    x = r.left + scaled96(24);
    dc.SetTextAlign(gfx::TA_LEFT);
  } else {
    // With TA_CENTER the x passed to TextOutA is the middle of the line, not its left end.
    x = r.left + (r.right - r.left) / 2;
    dc.SetTextAlign(gfx::TA_CENTER);
  }
  const gfx::HGDIOBJ old = dc.SelectObject(uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(0xFFFFFF);
  const int lineH = uiLineHeight();
  for (const std::string& line : lines) {
    // An empty line draws nothing but still takes its height, which matches the line count used in
    // showEx.
    if (!line.empty()) dc.TextOutA(x, y, line.c_str(), static_cast<int>(line.size()));
    y += lineH;
  }
  dc.SetTextAlign(gfx::TA_LEFT);
  if (old) dc.SelectObject(old);
}

// The returned function owns copies of the callback and the code, so it can run after the popup is
// gone. Code 0 or a missing callback gives an empty function.
std::function<void()> CPopupConfirmWnd::closeAction(int32_t code) {
  if (!onResult || code == 0) return {};
  return [cb = onResult, code] { cb(code); };
}

}  // namespace ui::controls
