/*
 * Runs the pattern pane's behaviour: clicks, menus, wheel, saved state and the background jobs
 * behind them. Library tasks and queries share the busy flag, so one pane has at most one of them
 * outstanding. A job receives copies of its inputs and the window handle, and its results come
 * back as window messages whose pointer the handler takes over and frees. windowProc routes
 * messages to the handlers and passes what they decline to the base class. Chart linking and
 * dragging are left to link, whose fields also feed queries and the saved state.
 */
#include "formula/pattern/pattern_pane.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/frontend_tasks.h"
#include "app/ui_scale.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/code_page.h"
#include "db/async_db_writer.h"
#include "formula/chart_link/pane_layer_surface.h"
#include "formula/pattern/pattern_search.h"
#include "formula/pattern/pattern_tasks.h"
#include "platform/os/clock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/timers.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/popups/product_select_items.h"
#include "ui/controls/popups/product_select_wnd.h"
#include "ui/docking/pane_type_registry.h"

namespace tillerbay {

namespace {

namespace pui = platform::ui;
using pui::POINT;
using pui::RECT;

// Right and bottom edges are excluded, so a point on the border between two touching rectangles
// belongs to only one.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// The coordinates are signed, which matters while dragging, when the cursor can be left of or
// above the client area.
POINT pointOf(pui::LPARAM l) { return POINT{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)}; }
bool executorReady() { return g_async_query_executor.load(std::memory_order_acquire) != nullptr; }

// Takes the part before the first digit, so "rb2510" gives "rb"; a contract without digits comes
// back whole.
std::string productOfContract(const std::string& contract) {
  std::string out;
  for (char c : contract) {
    if (std::isdigit(static_cast<unsigned char>(c))) break;
    out += c;
  }
  return out;
}
std::string lower(std::string s) {
  // The cast to unsigned char is required: tolower is undefined for negative values other than
  // EOF, and GBK bytes can be negative as char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

CDockingPatternMatchWnd::CDockingPatternMatchWnd() = default;

CDockingPatternMatchWnd::~CDockingPatternMatchWnd() { qk_frontend_tasks::joinJobsOf(this, false); }

// The handle is tested because loadState can call this when there is no window yet.
void CDockingPatternMatchWnd::repaint() {
  setDirty();
  if (hwnd() != nullptr) pui::InvalidateRect(hwnd(), nullptr, false);
}

pui::LRESULT CDockingPatternMatchWnd::onCreate(pui::WPARAM w, pui::LPARAM l) {
  // Returning -1 from WM_CREATE makes window creation fail, so the timer is not started in that
  // case.
  if (OnCreate(w, l) == -1) return -1;
  startTrackedTimer(kPatternLinkTimer, 1000);
  return 0;
}

void CDockingPatternMatchWnd::onDestroy() {
  // Stops the link check before the link is told that the pane is going.
  if (hwnd() != nullptr) pui::KillTimer(hwnd(), kPatternLinkTimer);
  link.paneDestroyed();
  charts_.clear();
}

void CDockingPatternMatchWnd::dropQueryResult() {
  result = PatternQueryResult{};
  charts_.clear();
  chartsDirty = false;
}

// --- jobs ---------------------------------------------------------------------------------------

void CDockingPatternMatchWnd::setProduct(const std::string& p) {
  // The task started below reports to the window handle, so the call is ignored until the window
  // exists.
  if (p.empty() || hwnd() == nullptr) return;
  // Stored in lower case, whatever case the picker's code has.
  product = lower(p);
  productMinTick = tillerbay::productMinTick(product);
  saveWindowState();
  // The old lines describe the previous product, so they go before the statistics task is asked
  // for new ones.
  statusLines.clear();
  lastMessage.clear();
  startLibraryTask(kPatternTaskStatistics);
}

// Starts nothing and says nothing while a job is running, without a product, or before the query
// executor exists.
void CDockingPatternMatchWnd::startLibraryTask(int type) {
  if (busy || product.empty() || !executorReady()) return;
  const std::vector<std::string> contracts = productContracts(product);
  busy = true;
  statusText = utf8ToAcpString("任务排队中…");
  // Stands for no progress figure until a progress message brings one.
  progress = -1;
  repaint();
  const pui::HWND window = hwnd();
  // Copied into locals so that the job captures values and not this: it runs apart from the pane
  // and must not read fields the UI may change.
  const std::string p = product;
  const double tick = productMinTick;
  if (qk_frontend_tasks::post(this, [window, type, p, contracts, tick] {
        runPatternLibraryTask(window, type, p, contracts, tick);
      }) != qk_frontend_tasks::PostResult::Posted) {
    // A refused post brings no result message, so the flag has to be cleared here or the pane
    // would stay busy for good.
    busy = false;
    statusText.clear();
    lastMessage = utf8ToAcpString("任务队列已满, 稍后重试");
    repaint();
  }
}

// Unlike a library task, a query leaves the status text alone, both when it starts and when its
// post is refused.
void CDockingPatternMatchWnd::startQuery() {
  if (busy || link.contract.empty() || !executorReady()) return;
  busy = true;
  // Stamped before posting, so an attempt counts even when the queue refuses it.
  link.lastQueryTick = static_cast<std::uint64_t>(platform::os::steadyMs());
  const pui::HWND window = hwnd();
  // The product comes from the linked contract, not the product member, which the history page
  // sets independently.
  const std::string contract = link.contract, p = productOfContract(link.contract);
  const double tick = link.minTick;
  const std::int32_t horizon = forwardN, k = topK;
  const std::int64_t anchor = link.anchorX;
  if (qk_frontend_tasks::post(this, [window, contract, p, tick, horizon, k, anchor] {
        runPatternQuery(window, contract, p, tick, horizon, k, anchor);
      }) != qk_frontend_tasks::PostResult::Posted)
    busy = false;
}

void CDockingPatternMatchWnd::onLinkTimer() {
  link.check(static_cast<std::uint64_t>(platform::os::steadyMs()));
}

void CDockingPatternMatchWnd::onProgress(ProgressMessage* p) {
  // Takes ownership of the message's payload at once, so each way out frees it.
  std::unique_ptr<ProgressMessage> owned(p);
  if (!owned) return;
  statusText = owned->text;
  progress = owned->progress;
  repaint();
}

void CDockingPatternMatchWnd::onTaskResult(LibraryTaskResult* r) {
  std::unique_ptr<LibraryTaskResult> owned(r);
  // Cleared even for a null result, so that the pane can start another job.
  busy = false;
  statusText.clear();
  progress = -1;
  if (owned) {
    lastMessage = owned->message;
    // An empty list leaves the earlier lines in place, so a task that only reports a message does
    // not wipe them.
    if (!owned->statusLines.empty()) statusLines = owned->statusLines;
  }
  repaint();
}

void CDockingPatternMatchWnd::onQueryResult(PatternQueryResult* r) {
  std::unique_ptr<PatternQueryResult> owned(r);
  busy = false;
  // The link may have moved to another contract while the query ran. Such a late result is
  // dropped, but busy is still cleared.
  if (owned && owned->contract == link.contract) {
    result.contract = owned->contract;
    result.layers = owned->layers;
    result.matches = std::move(owned->matches);
    result.ok = owned->ok;
    // Marks the charts as out of date instead of rebuilding them here.
    chartsDirty = true;
  }
  repaint();
}

// --- mouse and menu -----------------------------------------------------------------------------

int CDockingPatternMatchWnd::hoverAt(POINT p) const {
  // Tabs are tested first because they work on both pages; the remaining rectangles count only for
  // the current page. A code doubles as the index into hitRects.
  for (int i : {kHitMonitorTab, kHitHistoryTab})
    if (inside(hitRects[static_cast<std::size_t>(i)], p)) return i;
  if (page == 1) {
    for (int i : {kHitProduct, kHitDownload, kHitScan, kHitRebuild})
      if (inside(hitRects[static_cast<std::size_t>(i)], p)) return i;
    return -1;
  }
  if (inside(hitRects[kHitTarget], p)) return kHitTarget;
  if (inside(hitRects[kHitToggle], p)) return kHitToggle;
  if (link.anchorX != 0 && inside(hitRects[kHitBackToLatest], p)) return 8;
  return -1;
}

bool CDockingPatternMatchWnd::onLButtonDown(POINT p) {
  for (int i : {kHitMonitorTab, kHitHistoryTab})
    if (inside(hitRects[static_cast<std::size_t>(i)], p)) {
      // A tab's hit code is stored directly as the page number.
      page = i;
      saveWindowState();
      repaint();
      return true;
    }
  if (page == 1) {
    if (inside(hitRects[kHitProduct], p)) {
      // Returns true although nothing opens, so the click is consumed and not passed to the base
      // class.
      if (busy) return true;
      std::vector<ui::controls::ProductSelectItem> items = ui::controls::buildExchangeSelectItems(false, nullptr);
      if (items.empty()) return true;
      const RECT b = hitRects[kHitProduct];
      // The popup is placed from the button's lower left corner, converted from client to screen
      // coordinates.
      POINT anchor{b.left, b.bottom};
      pui::ClientToScreen(hwnd(), &anchor);
      // The callback keeps a reference and not this, because the pane may be gone when the user
      // picks; it is resolved at that moment and a null result is ignored.
      const ui::docking::PaneRef self = getPaneRef();
      // Read in advance because items is moved in the call below, and the order in which arguments
      // are evaluated is not fixed.
      const int32_t kind = items.front().exchangeKind;
      ui::controls::CPopupProductSelectWnd::show(this, "patternProduct", anchor, std::move(items), kind,
                                                 nullptr, nullptr, product.c_str(),
                                                 [self](int32_t, const char* code, const char*, const char*, const char*) {
                                                   if (auto* pane = dynamic_cast<CDockingPatternMatchWnd*>(self.resolve()))
                                                     pane->setProduct(code != nullptr ? code : "");
                                                 });
      return true;
    }
    if (inside(hitRects[kHitRebuild], p)) {
      // The rebuild deletes the product's libraries first: only after a confirmation.
      if (busy || product.empty()) return true;
      const ui::docking::PaneRef self = getPaneRef();
      char question[256];
      std::snprintf(question, sizeof question, "全量重建将删除 %s 的全部模式库后重新扫描, 确定吗?", product.c_str());
      ui::controls::CPopupConfirmWnd* confirm = ui::controls::CPopupConfirmWnd::show(
          utf8ToAcp("全量重建"), utf8ToAcpString(question).c_str(), 1, [self](int32_t answer) {
            if (answer != ui::controls::ConfirmOk) return;
            if (auto* pane = dynamic_cast<CDockingPatternMatchWnd*>(self.resolve())) pane->startLibraryTask(kPatternTaskRebuild);
          });
      // Null when the confirmation could not be shown.
      rebuildConfirm = confirm != nullptr ? confirm->hwnd() : nullptr;
      return true;
    }
    const int tasks[2][2] = {{kHitDownload, kPatternTaskDownload}, {kHitScan, kPatternTaskScan}};
    for (const auto& t : tasks)
      if (inside(hitRects[static_cast<std::size_t>(t[0])], p)) {
        startLibraryTask(t[1]);
        return true;
      }
    return false;
  }
  if (inside(hitRects[kHitTarget], p)) {
    // From here mouse moves and the button release go to link, for as long as link.dragging is
    // set.
    link.beginDrag();
    repaint();
    return true;
  }
  bool changed = false;
  if (inside(hitRects[kHitToggle], p)) {
    link.followMode = !link.followMode;
    changed = true;
  } else if (link.anchorX != 0 && inside(hitRects[kHitBackToLatest], p)) {
    // Counts only while an anchor is set; with anchorX at 0 a click on this spot goes on to the
    // layer buttons.
    link.backToLatest();
    changed = true;
  } else {
    for (int i = 0; i < kPatternLayerCount && !changed; ++i)
      if (inside(hitRects[static_cast<std::size_t>(kHitLayer0 + i)], p)) {
        // A second click on the active layer removes the filter: with 2 active, clicking 2 gives
        // -1 and clicking 0 gives 0.
        layerFilter = layerFilter == i ? -1 : i;
        // The old index could lie beyond the end of the newly filtered list.
        scrollIndex = 0;
        changed = true;
      }
  }
  // False hands the click to the base class.
  if (!changed) return false;
  saveWindowState();
  repaint();
  return true;
}

bool CDockingPatternMatchWnd::onRButtonUp(POINT p) {
  if (page != 0) return false;
  std::vector<ui::controls::CPopupMenuWndItem> items;
  // An id is a group base plus the value, so 105, 220 and 370 mean horizon 5, top 20 and threshold
  // 70. The values must stay below 100 to keep the groups apart.
  auto add = [&](int id, const std::string& utf8, bool ticked) {
    ui::controls::CPopupMenuWndItem item;
    item.id = id;
    std::snprintf(item.text, sizeof item.text, "%s", utf8ToAcpString(utf8).c_str());
    item.ticked = ticked;
    items.push_back(item);
  };
  char label[64];
  for (int n : {3, 5, 10, 20}) {
    std::snprintf(label, sizeof label, "未来 %d 根", n);
    add(100 + n, label, n == forwardN);
  }
  // Separators use id 0, which onMenuCommand ignores like other ids under 100.
  add(0, "-", false);
  for (int k : {10, 20, 50}) {
    std::snprintf(label, sizeof label, "样本 top%d", k);
    add(200 + k, label, k == topK);
  }
  add(0, "-", false);
  for (int pct : {50, 60, 70}) {
    std::snprintf(label, sizeof label, "警示阈值 %d%%", pct);
    add(300 + pct, label, pct == alertPct);
  }
  POINT screen = p;
  pui::ClientToScreen(hwnd(), &screen);
  const ui::docking::PaneRef self = getPaneRef();
  ui::controls::CPopupMenuWnd::show(screen, items, [self](int id, char*) {
    if (auto* pane = dynamic_cast<CDockingPatternMatchWnd*>(self.resolve())) pane->onMenuCommand(id);
  });
  return true;
}

void CDockingPatternMatchWnd::onMenuCommand(int id) {
  if (id < 100) return;
  if (id < 200) {
    forwardN = id - 100;
    // The horizon and the sample count are inputs of the query, so changing either clears the time
    // of the last one. The alert threshold is not an input and leaves it alone.
    link.lastQueryTick = 0;
  } else if (id < 300) {
    topK = id - 200;
    link.lastQueryTick = 0;
  } else {
    alertPct = id - 300;
  }
  saveWindowState();
  // Set for each of the three settings, as the charts built so far belong to the old values.
  chartsDirty = true;
  repaint();
}

void CDockingPatternMatchWnd::onMouseMove(POINT p) {
  const int h = hoverAt(p);
  // Repaints only when the hovered item changes, not on each move.
  if (h != hover) {
    hover = h;
    repaint();
  }
  // TME_LEAVE gives a single notice per request, so the flag avoids repeated requests and is
  // cleared when WM_MOUSELEAVE arrives.
  if (hover >= 0 && !leaveTracking_) {
    pui::TRACKMOUSEEVENT tme;
    tme.dwFlags = pui::TME_LEAVE;
    tme.hwndTrack = hwnd();
    leaveTracking_ = pui::TrackMouseEvent(&tme);
  }
}

bool CDockingPatternMatchWnd::onWheel(int delta) {
  if (page != 0 || charts_.empty()) return false;
  const int count = filteredChartCount();
  // One notch moves one chart, whatever the size of delta. With 5 charts the index stays within
  // 0-4; with none, max(0, -1) gives 0 and keeps the clamp bounds valid.
  scrollIndex = std::clamp(scrollIndex + (delta < 0 ? 1 : -1), 0, std::max(0, count - 1));
  repaint();
  return true;
}

// --- state ----------------------------------------------------------------------------------------

PatternPaneSettings CDockingPatternMatchWnd::settings() const {
  // Gathers values from both the pane and link. A new setting has to be added here and in
  // loadState, or it will not survive a reload.
  PatternPaneSettings s;
  s.page = page;
  s.product = product;
  s.followMode = link.followMode;
  s.layerFilter = layerFilter;
  s.forwardN = forwardN;
  s.topK = topK;
  s.alertPct = alertPct;
  s.anchorX = link.anchorX;
  s.contract = link.contract;
  s.chartWorkspaceKey = link.linkWorkspaceKey;
  s.chartPaneId = link.linkPaneId;
  return s;
}

void CDockingPatternMatchWnd::saveState(Json::Value& state) {
  CDockingWndZRBase::saveState(state);
  state["pattern"] = patternStateJson(settings(), link.paneWorkspaceKey());
}

void CDockingPatternMatchWnd::loadState(const Json::Value& state) {
  CDockingWndZRBase::loadState(state);
  // Starts from the current settings, so values the reader leaves untouched stay as they are.
  PatternPaneSettings s = settings();
  if (state.isObject()) readPatternState(state["pattern"], link.paneWorkspaceKey(), s);
  page = s.page;
  product = s.product;
  link.followMode = s.followMode;
  layerFilter = s.layerFilter;
  forwardN = s.forwardN;
  topK = s.topK;
  alertPct = s.alertPct;
  link.anchorX = s.anchorX;
  link.contract = s.contract;
  link.linkWorkspaceKey = s.chartWorkspaceKey;
  link.linkPaneId = s.chartPaneId;
  // The tick size is looked up again from the product, as it is not among the settings.
  productMinTick = tillerbay::productMinTick(product);
  repaint();
}

// --- messages --------------------------------------------------------------------------------------

pui::LRESULT CDockingPatternMatchWnd::windowProc(pui::UINT m, pui::WPARAM w, pui::LPARAM l) {
  // Lives until the function returns, so the base class also handles the message under this
  // window's scale.
  const UiScaleScope scale(hwnd());
  switch (m) {
    case pui::WM_CREATE:
      return onCreate(w, l);
    case pui::WM_DESTROY:
      onDestroy();
      // The base class must see the destruction too, so this does not return.
      break;
    case pui::WM_TIMER:
      // Other timers on this window are left to the base class.
      if (w == kPatternLinkTimer) {
        onLinkTimer();
        return 0;
      }
      break;
    case kPatternProgressMessage:
      // The pointer in lParam passes to the handler, so the message ends here and must not be
      // forwarded.
      onProgress(reinterpret_cast<ProgressMessage*>(l));
      return 0;
    case kPatternTaskResultMessage:
      onTaskResult(reinterpret_cast<LibraryTaskResult*>(l));
      return 0;
    case kPatternQueryMessage:
      onQueryResult(reinterpret_cast<PatternQueryResult*>(l));
      return 0;
    case pui::WM_LBUTTONDOWN:
      if (onLButtonDown(pointOf(l))) return 0;
      break;
    case pui::WM_LBUTTONUP:
      // Without a drag the release goes on to the base class.
      if (link.dragging) {
        link.drop(pointOf(l));
        return 0;
      }
      break;
    case pui::WM_RBUTTONUP:
      if (onRButtonUp(pointOf(l))) return 0;
      break;
    case pui::WM_MOUSEMOVE:
      // While dragging, hover tracking is skipped and the base class does not see the move.
      if (link.dragging) {
        link.dragMove(pointOf(l));
        return 0;
      }
      onMouseMove(pointOf(l));
      break;
    case pui::WM_MOUSEWHEEL:
      if (onWheel(pui::GET_WHEEL_DELTA_WPARAM(w))) return 0;
      break;
    case pui::WM_MOUSELEAVE:
      // Windows cancels the tracking once this message is sent, so the next hover has to ask
      // again.
      leaveTracking_ = false;
      if (hover != -1) {
        hover = -1;
        repaint();
      }
      break;
    case pui::WM_CAPTURECHANGED:
      // Ends the drag without a drop when another window takes the capture. Windows also sends
      // this when the pane itself releases the capture, so endDrag must cope with a drag that is
      // already over.
      link.endDrag();
      break;
    default:
      break;
  }
  return CDockingWndZRBase::windowProc(m, w, l);
}

void registerPatternPaneType() {
  // The factory returns an object without a window, so methods that can run before creation check
  // hwnd().
  ui::docking::registerPaneType(kPatternPaneType, [] { return new CDockingPatternMatchWnd; }, true, false);
  registerPatternQueryReleaser();
  registerPatternTaskReleasers();
}

}  // namespace tillerbay
