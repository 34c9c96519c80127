/*
 * Keeps one process-wide set of chart host operations and opens panes through it. The three open
 * functions turn a size at 96 DPI into a screen rectangle, placed by the cursor or the main frame,
 * and pass it to the installed operation. Refusals take a separate route, through the contract
 * client proxy or the notice services.
 */
#include "panes/chart/chart_pane_host.h"

#include <cmath>
#include <memory>
#include <utility>

#include "app/command_result_notice.h"
#include "app/ui_scale.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "ui/docking/docking_pane_base.h"

namespace panes::chart {

namespace {
ChartPaneHost& hostSlot() {
  static ChartPaneHost host;
  return host;
}
}  // namespace

void installChartPaneHost(ChartPaneHost host) { hostSlot() = std::move(host); }

const ChartPaneHost& chartPaneHost() { return hostSlot(); }

namespace {
int scaled(int v) { return static_cast<int>(std::lround(v * currentUiScale())); }
}  // namespace

ui::docking::QKDockingPane* openPaneBesideCursor(int paneType, const char16_t* title, int w, int h) {
  // An empty std::function throws when called, so a missing operation ends here with null.
  const auto& open = hostSlot().openOrActivatePane;
  if (!open) return nullptr;
  platform::ui::POINT cursor{};
  platform::ui::GetCursorPos(&cursor);
  // Position and size are scaled separately: at scale 1.5, cursor x 100 and w 200 give left 115
  // and right 415.
  const int left = cursor.x + scaled(10), top = cursor.y + scaled(10);
  return open(paneType, title, platform::ui::RECT{left, top, left + scaled(w), top + scaled(h)});
}

ui::docking::QKDockingPane* openPaneAtCursor(int paneType, const char16_t* title, int w, int h) {
  const auto& open = hostSlot().openOrActivatePane;
  if (!open) return nullptr;
  platform::ui::POINT cursor{};
  platform::ui::GetCursorPos(&cursor);
  return open(paneType, title, platform::ui::RECT{cursor.x, cursor.y, cursor.x + scaled(w), cursor.y + scaled(h)});
}

ui::docking::QKDockingPane* openPaneCentred(int paneType, const char16_t* title, int w, int h) {
  const auto& open = hostSlot().openOrActivatePane;
  const auto& frameOf = ui::docking::paneBaseServices().mainFrameWindow;
  const platform::ui::HWND frame = frameOf ? frameOf() : nullptr;
  if (!open || frame == nullptr) return nullptr;
  const int sw = scaled(w), sh = scaled(h);
  platform::ui::RECT client{};
  platform::ui::GetClientRect(frame, &client);
  // A pane larger than the client area gets a negative offset and overhangs both sides equally:
  // width 800 and sw 1000 give -100.
  platform::ui::POINT tl{client.left + (platform::ui::Width(client) - sw) / 2,
                         client.top + (platform::ui::Height(client) - sh) / 2};
  platform::ui::ClientToScreen(frame, &tl);
  return open(paneType, title, platform::ui::RECT{tl.x, tl.y, tl.x + sw, tl.y + sh});
}

void showChartRefusal(const char* gbkText) {
  std::unique_ptr<UiNotice> notice = makeUiNotice(3, gbkText);
  tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
  if (proxy != nullptr && proxy->hasWindow()) {
    // Ownership goes to the proxy here, so the main-window route below must not run as well.
    proxy->postNotice(std::move(notice));
    return;
  }
  const NoticeServices services = noticeServices();
  if (services.postToMainWindow) services.postToMainWindow(notice);
}

}  // namespace panes::chart
