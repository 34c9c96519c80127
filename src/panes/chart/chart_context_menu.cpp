/*
 * Picks, builds and runs the chart's right-click menus. A right press resolves what lies under the
 * pointer, stores it in the pane's pointer state, and the menu functions read it back from there.
 * Background and drawing menus are plain entry lists shown in a popup whose callback finds the
 * pane again and hands the id to a command function; the trigger-line menu is a native one whose
 * commands go to the pane's window. The drawing list is shared under the model's seriesMutex,
 * which is held for hit tests, copies and edits but released before a menu or property pane opens.
 */
#include "panes/chart/chart_context_menu.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "app/frontend_tasks.h"
#include "app/kestrune_app.h"
#include "app/ui_scale.h"
#include "backend/favorite_commands.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/overlays/overlay_property_pane.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_drawing_tools.h"
#include "panes/chart/chart_spread_mm.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/controls/popups/property_grid_wnd.h"
#include "ui/docking/alert_sound.h"
#include "ui/docking/pane_type_registry.h"

namespace panes::chart {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace uc = ui::controls;
using ::chart::model::ZRContractStatistics;
using tillerbay::ZRContract;

namespace {

constexpr int32_t kContractSelectPaneType = 11;
constexpr pui::UINT kFavouritesChanged = 3121;
// Ids of the drawing menu only. The kind header uses 0 and separators use -1, so a new command
// must avoid both.
constexpr int32_t kShapeLock = 1, kShapeHide = 2, kShapeDelete = 3, kShapeSettings = 4;
constexpr int32_t kSpreadTierAlgorithm = 37;

bool soundsOn() { return appSettings().playSoundWhenTrade != 0; }

// Null when the pane is gone or is not a contract chart. Menu and property callbacks go through
// this because they can run after the pane that opened them has closed.
CDockingContractChartWnd* resolveChart(const ui::docking::PaneRef& ref) {
  return dynamic_cast<CDockingContractChartWnd*>(ref.resolve());
}

void invalidate(CDockingContractChartWnd& pane) {
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

// Keeps the order one to one, which showOverlayShapeMenu relies on when it addresses items by
// position.
std::vector<uc::CPopupMenuWndItem> popupItems(const std::vector<ChartMenuEntry>& entries) {
  std::vector<uc::CPopupMenuWndItem> items;
  for (const ChartMenuEntry& e : entries) items.emplace_back(e.id, e.text.c_str(), e.ticked);
  return items;
}

// The contract selection panes of the pane's link group in its workspace.
int postToContractSelectPanes(CDockingContractChartWnd& pane, pui::UINT message) {
  // Counts the messages that were queued. Posting rather than sending means that no receiver runs
  // while livePanes() is being walked.
  int n = 0;
  const std::string workspace = pane.getPaneRef().workspaceKey;
  for (ui::docking::QKDockingPane* p : ui::docking::livePanes()) {
    if (p->paneType() != kContractSelectPaneType || p->destroyed() || p->hwnd() == nullptr) continue;
    auto* base = dynamic_cast<ui::docking::CDockingWndZRBase*>(p);
    // The workspace and the link group must both match; a selection pane in the same group of
    // another workspace is passed over.
    if (base == nullptr || base->getPaneRef().workspaceKey != workspace || p->linkGroup() != pane.linkGroup()) continue;
    if (pui::PostMessage(p->hwnd(), message, 0, 0)) ++n;
  }
  return n;
}

void addFavourite(CDockingContractChartWnd& pane) {
  QKClientProxy* proxy = clientProxy();
  const ZRContract* c = pane.contract();
  // A contract without an account id is refused before anything is written: the trace line, the
  // on-screen refusal and sound 2 replace the save, and the selection panes get no message.
  if (proxy != nullptr && c != nullptr && c->accountId[0] == '\0') {
    TracePrintUtf8("[ACCT-INVARIANT] 加自选: 合约 %s 无账户戳 (exType=%d), 不写库\n", c->contract,
                   static_cast<int>(c->exchange_type));
    char text[160];
    std::snprintf(text, sizeof text, "%s %s %s", utf8ToAcp("加自选: 合约"), c->contract, utf8ToAcp("无账户戳, 不写库"));
    showChartRefusal(text);
    if (soundsOn()) ui::docking::playNotifySound(2);
    return;
  }
  if (proxy != nullptr && c != nullptr) {
    // Zero-filled first, then each text is cut to its field's size and terminated by snprintf, so
    // an overlong name is shortened instead of overrunning the record.
    QKFavoriteContract f{};
    std::snprintf(f.userId, sizeof f.userId, "%s", signedInUserId().c_str());
    std::snprintf(f.accountId, sizeof f.accountId, "%s", c->accountId);
    std::snprintf(f.contract, sizeof f.contract, "%s", c->contract);
    std::snprintf(f.guid, sizeof f.guid, "%s", c->GUID);
    // A contract with a GUID is stored under its long name, one without under its contract name.
    // The text is converted to UTF-8 here, while on-screen texts in this code go the other way
    // through utf8ToAcp.
    std::snprintf(f.contractName, sizeof f.contractName, "%s", acpToUtf8(c->GUID[0] != '\0' ? c->longName : c->contractName));
    f.contractType = static_cast<int32_t>(c->contractType);
    f.isMultiLeg = c->isMultiLeg ? 1 : 0;
    f.exchangeType = static_cast<int32_t>(c->exchange_type);
    f.minTick = c->minTick;
    const int32_t result = proxy->saveFavoriteContract(f);
    // Any nonzero result counts as a failure: the user is notified, and the return skips both the
    // panes' update and the success sound.
    if (result != 0) {
      notifyCommandResult(result, nullptr);
      return;
    }
  }
  postToContractSelectPanes(pane, kFavouritesChanged);
  if (soundsOn()) ui::docking::playNotifySound(1);
}

void refreshChartData(CDockingContractChartWnd& pane) {
  const ZRContract* c = pane.contract();
  const ZRContractStatistics* model = pane.chartModel();
  if (c == nullptr || model == nullptr) return;
  // The task gets its own clone, kept alive by the lambda, so it does not depend on the chart
  // still showing this contract when it runs.
  std::shared_ptr<ZRContract> copy(c->clone());
  const int32_t period = model->periodType;
  const auto posted = qk_frontend_tasks::post(pane.hwnd(), [copy, period] {
    // The cache file goes before the download is requested; in the reverse order the removal could
    // take a file that the download had just written.
    tillerbay::KlineDiskCache::instance().removeCacheFile(*copy, period);
    copy->downloadChartData(period, 1);
  });
  // A task that was not accepted leaves the cache file as it was; only a trace line tells of it.
  if (posted != qk_frontend_tasks::PostResult::Posted)
    TracePrintUtf8("[图表] 刷新数据任务未受理 contract=%s\n", c->contract);
}

// The main frame's direct order pane, bound to the chart's contract.
void openDirectOrderPane(CDockingContractChartWnd& pane) {
  if (pane.contract() == nullptr) return;
  const ChartPaneHost& host = chartPaneHost();
  // An unset host function and one that returns null end in the same refusal message.
  if (!host.openDirectOrderPane || host.openDirectOrderPane(*pane.contract()) == nullptr)
    showChartRefusal(utf8ToAcp("\"CTP下单\"窗口未能打开"));
}

// Works recursively: an entry with children becomes a popup built by the same function, and its
// own id is not used. The caller owns the returned menu.
pui::HMENU buildNativeMenu(const std::vector<TriggerLineMenuItem>& items) {
  const pui::HMENU menu = pui::CreatePopupMenu();
  for (const TriggerLineMenuItem& item : items) {
    const std::u16string text = platform::os::gbkToUtf16(item.text);
    if (item.id == -1) {
      pui::AppendMenuW(menu, pui::MF_SEPARATOR, 0, u"");
    } else if (!item.submenu.empty()) {
      // Once appended, the sub-menu belongs to its parent, so destroying the root menu frees it
      // too.
      pui::AppendMenuW(menu, pui::MF_POPUP, reinterpret_cast<uintptr_t>(buildNativeMenu(item.submenu)), text.c_str());
    } else {
      pui::AppendMenuW(menu, pui::MF_STRING | (item.ticked ? pui::MF_CHECKED : 0), static_cast<uintptr_t>(item.id),
                       text.c_str());
    }
  }
  return menu;
}

}  // namespace

// Linear search over the known kinds. The table is UTF-8 and is converted on return; kinds missing
// from it, such as 6 or 12, get the general name at the end.
const char* overlayShapeKindName(int32_t kind) {
  static const std::pair<int32_t, const char*> kNames[] = {
      {1, "延长线"},     {2, "趋势线"},    {3, "线段"},       {4, "射线"},         {5, "文本"},     {9, "成交量分布"},
      {11, "VWAP"},      {13, "水平线"},   {14, "水平射线"},  {15, "垂直线"},      {16, "十字线"},  {17, "矩形"},
      {18, "椭圆"},      {19, "三角形"},   {20, "平行通道"},  {21, "横向高亮带"},  {22, "纵向高亮带"}, {23, "圆点"},
      {24, "菱形"},      {25, "方块"},     {26, "上箭头"},    {27, "下箭头"},      {28, "注释"},    {29, "标注"},
      {30, "价格标签"},  {31, "斐波回撤"}, {32, "斐波扩展"},  {33, "斐波扇形"},    {34, "推动浪"},  {35, "调整浪"},
      {36, "三角浪"},    {37, "双重组合"}, {38, "三重组合"},  {39, "固定区间量分布"}, {40, "锚定量分布"},
      {41, "趋势角"},    {42, "画笔"},
  };
  for (const auto& [k, name] : kNames)
    if (k == kind) return utf8ToAcp(name);
  return utf8ToAcp("绘图对象");
}

std::vector<ChartMenuEntry> chartContextMenu(const ZRContract* contract, bool spreadMaking) {
  std::vector<ChartMenuEntry> items{{kChartRefreshData, utf8ToAcp("刷新数据"), false},
                                    {-1, "-", false},
                                    {kChartDeleteDrawings, utf8ToAcp("删除所有绘图对象"), false},
                                    {-1, "-", false},
                                    {kChartAddFavourite, utf8ToAcp("加入自选"), false}};
  // Order entry is offered for single-leg contracts only; without a contract it is left out as
  // well.
  if (contract != nullptr && !contract->isMultiLeg) items.push_back({kChartOrderEntry, utf8ToAcp("CTP下单"), false});
  // One non-null leg with a nonzero priceMode is enough to offer the spread tier, even when the
  // chart holds no spread auto-trade.
  bool pricedLeg = false;
  if (contract != nullptr && contract->isMultiLeg)
    for (const auto& leg : contract->legList) pricedLeg = pricedLeg || (leg && leg->priceMode != 0);
  if (spreadMaking || pricedLeg) {
    items.push_back({-1, "-", false});
    items.push_back({kChartAddSpreadTier, utf8ToAcp("新增价差做市挡位"), false});
  }
  return items;
}

std::vector<TriggerLineMenuItem> triggerLineMenu(const StrategyTriggerLine& line) {
  // With a nonzero status, hiding the line is the only command; the editing entries below exist
  // for status 0 alone.
  if (line.status != 0) return {{10610, utf8ToAcp("隐藏触价线"), false, {}}};
  std::vector<TriggerLineMenuItem> items;
  items.push_back({0, utf8ToAcp("触发操作"), false,
                   {{10626, utf8ToAcp("买入"), line.trigged_action == 1, {}},
                    {10627, utf8ToAcp("卖出"), line.trigged_action == 2, {}}}});
  TriggerLineMenuItem volumes{0, utf8ToAcp("成交手数"), false, {}};
  // Ids run from 10630 for one lot to 10639 for ten. An eleventh entry would get 10640, which is
  // the timer switch below.
  for (int32_t n = 1; n <= 10; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%s", n, utf8ToAcp("手"));
    volumes.submenu.push_back({10629 + n, text, line.trigged_position == n, {}});
  }
  items.push_back(std::move(volumes));
  TriggerLineMenuItem timed{0, utf8ToAcp("定时触发"), false, {}};
  // 10640 is a toggle whose text follows the current state. Changing the time (10643) is offered
  // only while the timer is on.
  if (line.is_on_time != 0) {
    timed.submenu.push_back({10640, utf8ToAcp("停用定时"), false, {}});
    timed.submenu.push_back({10643, utf8ToAcp("修改时间"), false, {}});
  } else {
    timed.submenu.push_back({10640, utf8ToAcp("启用定时"), false, {}});
  }
  items.push_back(std::move(timed));
  items.push_back({-1, "-", false, {}});
  items.push_back({10601, utf8ToAcp("删除触价线"), false, {}});
  return items;
}

std::vector<ChartMenuEntry> overlayShapeMenu(int32_t kind, bool locked, bool hidden) {
  // The positions matter as well as the ids: showOverlayShapeMenu disables the first entry and
  // puts the trash icon on the fifth.
  return {{0, overlayShapeKindName(kind), false}, {kShapeLock, utf8ToAcp("锁定"), locked},
          {kShapeHide, utf8ToAcp("隐藏"), hidden},    {-1, "-", false},
          {kShapeDelete, utf8ToAcp("删除"), false},    {-1, "-", false},
          {kShapeSettings, utf8ToAcp("设置..."), false}};
}

void onChartRightPress(CDockingContractChartWnd& pane, pui::POINT point) {
  ChartPointerState& pointer = pane.pointer;
  pointer.pressed = true;
  pointer.lastMouse = point;
  pane.markAllLayersDirty();
  ::chart::engine::D2DXYChartView* view = pane.chartView();
  ZRContractStatistics* model = pane.chartModel();
  // Without a plot or a model there is nothing to hit-test, so the press only repaints and no menu
  // opens.
  if (view == nullptr || !view->plot || view->plot->subplots.empty() || model == nullptr) {
    invalidate(pane);
    return;
  }
  // The drawing under the press, found here while the pointer's hover does not find it.
  if (pointer.hoverKind == kHoverNothing) {
    const ::chart::engine::ZRXYPlot& first = *view->plot->subplots.front();
    int32_t hit = -1;
    {
      // Held for the hit test alone. The scope closes before showOverlayShapeMenu locks the same
      // mutex further down.
      std::lock_guard lock(model->seriesMutex);
      hit = model->overlayList.hitTestOverlays(static_cast<float>(point.x), static_cast<float>(point.y), first.plotRect);
    }
    if (hit >= 0) {
      pointer.hoverKind = kHoverOverlayShape;
      // The index into overlayList.shapes, which showOverlayShapeMenu reads back from the pointer
      // state.
      pointer.hoverIndex = hit;
    } else if (int32_t tier = -1; chartElementUnder(pane, point, kSpreadTierElement, &tier)) {
      pointer.hoverKind = kHoverSpreadTier;
      pointer.hoverIndex = tier;
    }
  }
  // A press on a strategy overlay opens none of these menus.
  if (pointer.hoverKind != kHoverStrategyOverlay) {
    // The menu opens inside the condition. A hovered trigger line wins over a drawing or a tier,
    // and when its strategy or line is missing the call returns false and the next cases are
    // tried.
    if (pointer.hoverTriggerLineIndex >= 0 && showTriggerLineMenu(pane)) {
    } else if (pointer.hoverKind == kHoverOverlayShape) {
      showOverlayShapeMenu(pane);
    } else if (pointer.hoverKind == kHoverSpreadTier) {
      showSpreadTierMenu(pane, pointer.hoverIndex);
    } else {
      showChartContextMenu(pane, point);
    }
  }
  invalidate(pane);
}

// Two points are in play: the menu opens at the cursor's screen position, while the client point
// of the press travels with the callback, so that a new tier is placed at the price that was
// clicked and not where the menu item was picked.
void showChartContextMenu(CDockingContractChartWnd& pane, pui::POINT press) {
  const ZRContractStatistics* model = pane.chartModel();
  const bool spreadMaking = model != nullptr && model->hasAutoTrade && model->autoTradeType == kSpreadTierAlgorithm;
  pui::POINT cursor{};
  pui::GetCursorPos(&cursor);
  const ui::docking::PaneRef ref = pane.getPaneRef();
  uc::CPopupMenuWnd::show(cursor, popupItems(chartContextMenu(pane.contract(), spreadMaking)), [ref, press](int id, char*) {
    if (CDockingContractChartWnd* chart = resolveChart(ref)) onChartContextMenuCommand(*chart, id, press);
  });
}

void onChartContextMenuCommand(CDockingContractChartWnd& pane, int32_t id, pui::POINT press) {
  switch (id) {
    case kChartAddSpreadTier:
      addSpreadTierAtPrice(pane, press);
      break;
    case kChartRefreshData:
      refreshChartData(pane);
      break;
    case kChartDeleteDrawings:
      askToDeleteAllDrawings(pane);  // asked as the drawing column's button asks
      break;
    case kChartAddFavourite:
      addFavourite(pane);
      break;
    case kChartOrderEntry:
      openDirectOrderPane(pane);
      break;
    default:
      // An unknown id leaves without a repaint.
      return;
  }
  invalidate(pane);
}

bool showTriggerLineMenu(CDockingContractChartWnd& pane) {
  const ZRContractStatistics* model = pane.chartModel();
  // The strategy must still be in the client's map, not merely named by the model.
  if (model == nullptr || model->strategyId == 0 || !getClientFutureStrategy(model->strategyId)) return false;
  const auto lines = model->triggerLinesForStrategy(model->strategyId);
  const int32_t index = pane.pointer.hoverTriggerLineIndex;
  if (index < 0 || index >= static_cast<int32_t>(lines.size()) || !lines[static_cast<size_t>(index)]) return false;
  // Set before the menu opens, because a menu command carries just its id and says nothing about
  // which line it is for.
  pane.pointer.selectedTriggerLineIndex = index;
  const pui::HMENU menu = buildNativeMenu(triggerLineMenu(*lines[static_cast<size_t>(index)]));
  pui::POINT cursor{};
  pui::GetCursorPos(&cursor);
  pui::TrackPopupMenu(menu, pui::TPM_LEFTALIGN | pui::TPM_RIGHTBUTTON, cursor.x, cursor.y, pane.hwnd());
  // TrackPopupMenu returns only after the menu has closed, so the handle can be released here.
  pui::DestroyMenu(menu);
  return true;
}

void showOverlayShapeMenu(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  const int32_t index = pane.pointer.hoverIndex;
  std::vector<ChartMenuEntry> entries;
  {
    // The kind and flags are copied into entries under the lock, and the popup is then built
    // without it. The hovered index is checked again because the list may have shrunk since the
    // hit test.
    std::lock_guard lock(model->seriesMutex);
    if (index < 0 || index >= static_cast<int32_t>(model->overlayList.shapes.size())) return;
    const tillerbay::ZROverlayShape* shape = model->overlayList.shapes[static_cast<size_t>(index)].get();
    if (shape == nullptr) return;
    entries = overlayShapeMenu(shape->shapeType, shape->isLocked, shape->isHidden);
  }
  std::vector<uc::CPopupMenuWndItem> items = popupItems(entries);
  items.front().disabled = true;
  std::snprintf(items[4].icon, sizeof items[4].icon, "%s", "tool_trash");
  pui::POINT cursor{};
  pui::GetCursorPos(&cursor);
  const ui::docking::PaneRef ref = pane.getPaneRef();
  uc::CPopupMenuWnd::show(cursor, items, [ref, index](int id, char*) {
    if (CDockingContractChartWnd* chart = resolveChart(ref)) onOverlayShapeMenuCommand(*chart, index, id);
  });
}

void onOverlayShapeMenuCommand(CDockingContractChartWnd& pane, int32_t index, int32_t id) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  // Handled before the lock below, since openOverlayShapeProperties takes seriesMutex itself.
  if (id == kShapeSettings) {
    openOverlayShapeProperties(pane, index);
    return;
  }
  if (id != kShapeLock && id != kShapeHide && id != kShapeDelete) return;
  {
    std::lock_guard lock(model->seriesMutex);
    auto& shapes = model->overlayList.shapes;
    if (index >= 0 && index < static_cast<int32_t>(shapes.size()) && shapes[static_cast<size_t>(index)]) {
      tillerbay::ZROverlayShape& shape = *shapes[static_cast<size_t>(index)];
      // Lock and hide flip the drawing's state at the time of the command, not the tick that the
      // menu showed.
      if (id == kShapeLock) shape.isLocked = !shape.isLocked;
      if (id == kShapeHide) shape.isHidden = !shape.isHidden;
      if (id == kShapeDelete) {
        // Later drawings move down by one: after deleting index 2, the former 3 is found at 2. The
        // stored hover index would then name another drawing, hence the reset. The shape reference
        // must not be used past this point.
        shapes.erase(shapes.begin() + index);
        pane.pointer.hoverKind = pane.pointer.hoverIndex = -1;
      }
      // Saved while the lock is still held, so the stored list is the one just edited.
      model->saveOverlays();
    }
  }
  pane.markAllLayersDirty();
  invalidate(pane);
}

void openOverlayShapeProperties(CDockingContractChartWnd& pane, int32_t index) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  std::vector<uc::PropertyGridItem> rows;
  // Kept after the lock only as an identity to compare with; the change callback never reads
  // through it.
  const tillerbay::ZROverlayShape* address = nullptr;
  int32_t kind = 0;
  {
    std::lock_guard lock(model->seriesMutex);
    if (index < 0 || index >= static_cast<int32_t>(model->overlayList.shapes.size())) return;
    address = model->overlayList.shapes[static_cast<size_t>(index)].get();
    if (address == nullptr) return;
    address->getProperties(rows);
    kind = address->shapeType;
  }
  auto* properties = dynamic_cast<tillerbay::CDockingOverlayShapePropertyWnd*>(
      openPaneBesideCursor(tillerbay::kOverlayPropertyPaneType, u"绘图对象属性", 340, 520));
  // Also reached when the pane that opened is not an overlay property pane.
  if (properties == nullptr) return;
  char title[128];
  std::snprintf(title, sizeof title, "%s%s", overlayShapeKindName(kind), utf8ToAcp("属性"));
  const ui::docking::PaneRef ref = pane.getPaneRef();
  // Each edit starts afresh from the pane reference and the chart's current model. Index and
  // address must both still match, so after an earlier drawing is deleted, or the chart changes to
  // another model, the edit is dropped instead of reaching a different drawing.
  tillerbay::CDockingOverlayShapePropertyWnd::ChangeCallback onChange = [ref, index, address](uc::CPopupPropertyGridWnd* grid) {
    CDockingContractChartWnd* chart = resolveChart(ref);
    if (chart == nullptr || chart->chartModel() == nullptr || grid == nullptr) return;
    ZRContractStatistics& m = *chart->chartModel();
    {
      std::lock_guard lock(m.seriesMutex);
      auto& shapes = m.overlayList.shapes;
      // A drawing deleted or replaced meanwhile takes nothing.
      if (index < 0 || index >= static_cast<int32_t>(shapes.size()) || shapes[static_cast<size_t>(index)].get() != address)
        return;
      shapes[static_cast<size_t>(index)]->applyProperties(grid->rows);
      m.saveOverlays();
    }
    chart->markAllLayersDirty();
    invalidate(*chart);
  };
  // Stays empty: onChange has already saved the edits it applied.
  tillerbay::CDockingOverlayShapePropertyWnd::CloseCallback onClose;
  properties->showProperties(title, rows, onChange, onClose);
}

}  // namespace panes::chart
