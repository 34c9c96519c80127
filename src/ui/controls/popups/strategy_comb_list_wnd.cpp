#include "ui/controls/popups/strategy_comb_list_wnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/gdi_primitives.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/timers.h"
#include "ui/controls/control_text.h"
#include "ui/controls/popups/picker_popup.h"
#include "ui/docking/buffered_paint.h"

namespace ui::controls {

namespace pui = platform::ui;
namespace gfx = platform::gfx;
namespace ce = chart::engine;

namespace {
constexpr const char* kCombListClass = "CPopupStrategyCombListWnd";
constexpr pui::COLORREF kText = 0xFFFFFF, kHeader = 0x808080;

int rowPitch() { return scaled96(22); }
int margin() { return scaled96(8); }

}  // namespace

CPopupStrategyCombListWnd* CPopupStrategyCombListWnd::show(pui::POINT anchor, int32_t number,
                                                           const StrategyCombRecord* first, int count) {
  if (first == nullptr || count <= 0) return nullptr;
  if (!pui::IsClassRegistered(kCombListClass)) pui::RegisterClass(pui::WNDCLASS{kCombListClass, 0, nullptr, nullptr});
  auto* p = new CPopupStrategyCombListWnd;
  if (!p->create(kCombListClass, u"组合明细", pui::WS_POPUP, pui::WS_EX_TOPMOST, pui::RECT{100, 100, 300, 200},
                 applicationMainWindow())) {
    delete p;
    return nullptr;
  }
  p->strategyNumber = number;
  p->records.assign(first, first + count);
  p->rowsHeight = count * rowPitch();
  const pui::RECT work = ce::getMonitorWorkArea(anchor);
  const int width = scaled96(660);
  const int wanted = rowPitch() + 2 * margin() + rowPitch() + p->rowsHeight + 2;
  const int height = std::min(wanted, (work.bottom - work.top) * 3 / 4);
  const pui::POINT at = placePicker(anchor, width, height, work, 20, 50);
  pui::SetWindowPos(p->hwnd(), pui::HWND_TOPMOST, at.x, at.y, width, height, pui::SWP_SHOWWINDOW);
  pui::InvalidateRect(p->hwnd(), nullptr, false);
  pui::SetFocus(p->hwnd());
  p->startPolling();
  return p;
}

int32_t CPopupStrategyCombListWnd::maxScroll() const {
  pui::RECT c{0, 0, 0, 0};
  pui::GetClientRect(hwnd(), &c);
  return std::max(0, rowsHeight - (pui::Height(c) - 2 * margin() - rowPitch() - rowPitch()));
}

void CPopupStrategyCombListWnd::onWheel(int delta) {
  wheelRest_ += delta;
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  if (notches == 0) return;
  scrollY = std::clamp(scrollY - notches * rowPitch() * 3, 0, maxScroll());
  pui::InvalidateRect(hwnd(), nullptr, false);
}

void CPopupStrategyCombListWnd::paint() {
  pui::PaintScope scope(hwnd());
  pui::RECT client;
  pui::GetClientRect(hwnd(), &client);
  ui::docking::BufferedPaint buffer(scope.dc(), client);
  gfx::DC& dc = buffer.dc();
  const int dx = buffer.dx(), dy = buffer.dy();
  dc.FillRect(pui::RECT{client.left + dx, client.top + dy, client.right + dx, client.bottom + dy},
              ce::getCachedSolidBrush(0x000000));
  gfx::HGDIOBJ oldFont = dc.SelectObject(uiFont(ce::Normal));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
  const int pitch = rowPitch(), offset = (pitch - uiLineHeight()) / 2, x0 = client.left + margin();
  const auto text = [&](int x, int y, const std::string& s, pui::COLORREF colour) {
    dc.SetTextColor(colour);
    dc.TextOutA(x + dx, y + dy, s.c_str(), static_cast<int>(s.size()));
  };
  char title[96];
  std::snprintf(title, sizeof title, platform::os::utf8ToGbk("策略[%d] 组合明细 %d条").c_str(), strategyNumber,
                static_cast<int>(records.size()));
  text(x0, client.top + offset, title, kText);
  const int columns[5] = {0, scaled96(70), scaled96(390), scaled96(440), scaled96(484)};
  const char* headers[5] = {"类型", "组合合约", "手数", "方向", "组合编号"};
  for (int i = 0; i < 5; ++i) text(x0 + columns[i], client.top + pitch + offset, platform::os::utf8ToGbk(headers[i]), kHeader);
  listTop = client.top + pitch + pitch;
  const std::string dash = platform::os::utf8ToGbk("—"), longSide = platform::os::utf8ToGbk("多"),
                    shortSide = platform::os::utf8ToGbk("空");
  for (size_t k = 0; k < records.size(); ++k) {
    const int y = listTop + static_cast<int>(k) * pitch - scrollY;
    if (y + pitch <= listTop) continue;
    if (y >= client.bottom - margin()) break;
    const StrategyCombRecord& r = records[k];
    const std::string type = fieldText(r.comb_strategy_type);
    char lots[16];
    std::snprintf(lots, sizeof lots, "%d", r.comb_volume);
    text(x0 + columns[0], y + offset, type.empty() ? dash : type, kText);
    text(x0 + columns[1], y + offset, fieldText(r.comb_instrument_id), kText);
    text(x0 + columns[2], y + offset, lots, kText);
    text(x0 + columns[3], y + offset, r.comb_direction == 1 ? longSide : shortSide, kText);
    text(x0 + columns[4], y + offset, fieldText(r.comb_trade_id), kText);
  }
  if (oldFont) dc.SelectObject(oldFont);
}

pui::LRESULT CPopupStrategyCombListWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  switch (m) {
    case pui::WM_MOUSEWHEEL:
      onWheel(pui::GET_WHEEL_DELTA_WPARAM(w));
      return 0;
    case pui::WM_PAINT:
      paint();
      return 0;
    case pui::WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return PolledPopupBase::windowProc(m, w, l);
}

}  // namespace ui::controls
