/*
 * Carries out what the trader does on the chart: makes a strategy from the shown contract, edits
 * the selected trigger line, and handles presses on the strategy's overlay with its menus, follow
 * orders and label modes. The strategy is looked up again by the model's strategyId for each
 * action, and commands go to the back end through the client proxy, which may be null. Menu and
 * confirmation callbacks hold a PaneRef and resolve it when they run, because the pane may have
 * closed meanwhile. A press and its release on the label work as a pair through the state in
 * pane.pointer.
 */
#include "panes/chart/chart_trading.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "app/command_result_notice.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/chart_notices.h"
#include "chart/model/strategy/strategy_card_menus.h"
#include "chart/model/strategy/strategy_from_chart.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print_utf8.h"
#include "panes/chart/chart_autotrade_host.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/chart_strategy_announce.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/paint.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/sender_records.h"
#include "transport/proxy/strategy_command_record.h"
#include "app/app_settings.h"
#include "chart/model/strategy/strategy_overlay_hit.h"
#include "panes/chart/chart_strategy_access.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "ui/controls/popups/confirm_wnd.h"
#include "ui/controls/popups/popup_menu_wnd.h"
#include "ui/docking/alert_sound.h"

namespace panes::chart {

using ::chart::model::ZRContractStatistics;
using tillerbay::ZRContract;

namespace {

// The ids carry their value as an offset: onTriggerLineCommand subtracts 10625 or 10629 as
// literals, so renumbering here means changing those too.
constexpr int32_t kTriggerLineDelete = 10601, kTriggerLineBuy = 10626, kTriggerLineSell = 10627;
constexpr int32_t kTriggerLineUnitsFirst = 10630, kTriggerLineUnitsLast = 10639;
constexpr int32_t kRoundCommand = 10799, kRunCommand = 10521;
// The one answer on which disableFollowOrder acts; with another answer nothing is sent.
constexpr int32_t kConfirmYes = 2;
constexpr int kTriggerLineSettingsPane = 18;

// A failed command's notice (its message, else the fallback) with the failure sound.
void showCommandFailure(const char* messageUtf8, const char* fallbackUtf8) {
  showChartRefusal(utf8ToAcp(messageUtf8 != nullptr && messageUtf8[0] != '\0' ? messageUtf8 : fallbackUtf8));
  if (appSettings().playSoundWhenTrade != 0) ui::docking::playNotifySound(2);
}

// Menus open in screen coordinates while the overlay's rectangles are in client ones. Fractions
// are cut off before the conversion: 12.8 becomes 12.
platform::ui::POINT screenPoint(const CDockingContractChartWnd& pane, float x, float y) {
  platform::ui::POINT p{static_cast<int>(x), static_cast<int>(y)};
  platform::ui::ClientToScreen(pane.hwnd(), &p);
  return p;
}

// The follow-order command (459 on with the group, 460 off) for the bound strategy.
void sendFollowOrder(CDockingContractChartWnd& pane, uint16_t code, int64_t groupId, const char* fallbackUtf8) {
  QKClientProxy* proxy = clientProxy();
  const ZRContractStatistics* model = pane.chartModel();
  if (pane.hwnd() == nullptr || proxy == nullptr || model == nullptr) return;
  const std::shared_ptr<FutureStrategy> strategy = getClientFutureStrategy(model->strategyId);
  if (!strategy) return;
  // The callback owns a copy of the text, so it does not depend on the caller's pointer still
  // being valid when the answer comes.
  const std::string fallback = fallbackUtf8;
  const QKClientProxy::ResultCallback done = [fallback](int32_t result, const char* message, const char*) {
    if (result != 0) showCommandFailure(message, fallback.c_str());
  };
  const CTPAccount* account = tillerbay::findAccountById(strategy->account_id);
  if (account == nullptr) {
    // The missing account is reported through the same callback as a back end's answer, so the
    // caller needs no second way to tell the trader.
    QKClientProxy::reportCommandNotSent(done);
    return;
  }
  StrategyCommandRecord r = makeStrategyCommandRecord(code);
  std::snprintf(r.userId, sizeof r.userId, "%s", account->broker_id);
  std::snprintf(r.accountId, sizeof r.accountId, "%s", account->id);
  r.strategyId = strategy->id;
  const ZRContract* c = pane.contract();
  // The shown contract's code is preferred, and the first leg's stands in when the pane has no
  // contract or an empty code. snprintf cuts a longer text to the field and terminates it.
  std::snprintf(r.contract, sizeof r.contract, "%s", c != nullptr && c->contract[0] != '\0' ? c->contract : strategy->legs[0].contract);
  r.intArg1 = strategy->leg_count;
  r.intArg2 = 1;
  r.idArg1 = groupId;
  proxy->sendStrategyCommand(r, done);
}

void showFollowOrderGroups(CDockingContractChartWnd& pane, const platform::gfx::RectF& at) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  std::vector<AccountGroupRecord> groups;
  proxy->queryAccountGroups(groups);
  if (groups.empty()) {
    showChartRefusal(utf8ToAcp("没有账号组, 请先在 系统-多账户下单 中创建"));
    if (appSettings().playSoundWhenTrade != 0) ui::docking::playNotifySound(2);
    return;
  }
  std::vector<ui::controls::CPopupMenuWndItem> items;
  std::vector<int64_t> ids;
  for (const AccountGroupRecord& g : groups) {
    // The name may fill its array without a terminator, so its length is bounded by the array
    // before it is used as a string.
    const std::string name(g.name, ::strnlen(g.name, sizeof g.name));
    // Menu ids start at 1 and follow the order of ids: the second group gets 2, and picking it
    // reads ids[1].
    items.emplace_back(static_cast<int32_t>(ids.size() + 1), utf8ToAcp(name.c_str()), false);
    ids.push_back(g.groupId);
  }
  const ui::docking::PaneRef ref = pane.getPaneRef();
  // The callback takes ids by value because the local list ends with this function. The range
  // check drops answers that are no group's entry.
  ui::controls::CPopupMenuWnd::show(screenPoint(pane, at.left, at.bottom), items, [ref, ids](int id, char*) {
    auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve());
    if (chart != nullptr && id >= 1 && id <= static_cast<int>(ids.size())) enableFollowOrder(*chart, ids[static_cast<size_t>(id - 1)]);
  });
}

// One of the overlay's two menus below its part; a pick goes to the pane as WM_COMMAND.
void showOverlayMenu(CDockingContractChartWnd& pane, const std::vector<::chart::model::CardMenuItem>& entries,
                     const platform::gfx::RectF& at) {
  std::vector<ui::controls::CPopupMenuWndItem> items;
  // An entry with id 0 is a separator and is given -1, which the callback's test for a positive id
  // then ignores.
  for (const ::chart::model::CardMenuItem& e : entries)
    items.emplace_back(e.id == 0 ? -1 : e.id, e.id == 0 ? "-" : utf8ToAcp(e.text.c_str()), e.checked);
  if (items.empty()) return;
  const ui::docking::PaneRef ref = pane.getPaneRef();
  ui::controls::CPopupMenuWnd::show(screenPoint(pane, at.left, at.bottom), items, [ref](int id, char*) {
    auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve());
    if (chart != nullptr && id > 0 && chart->hwnd() != nullptr)
      platform::ui::PostMessage(chart->hwnd(), platform::ui::WM_COMMAND, static_cast<platform::ui::WPARAM>(id), 0);
  });
}

void invalidate(CDockingContractChartWnd& pane) {
  if (pane.hwnd() != nullptr) platform::ui::InvalidateRect(pane.hwnd(), nullptr, false);
}

// The bound strategy and its selected trigger line, both found, or false.
bool selectedTriggerLine(CDockingContractChartWnd& pane, std::shared_ptr<FutureStrategy>& strategy,
                         std::shared_ptr<StrategyTriggerLine>& line) {
  // The outputs count only when true is returned: strategy may already be set when the line is not
  // found.
  const ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || model->strategyId == 0) return false;
  strategy = getClientFutureStrategy(model->strategyId);
  if (!strategy) return false;
  const auto lines = model->triggerLinesForStrategy(model->strategyId);
  // The index was stored by an earlier selection and the list is fetched now, so it can lie past
  // the end or on an empty entry. With 2 lines, index 2 is refused.
  const int32_t index = pane.pointer.selectedTriggerLineIndex;
  if (index < 0 || index >= static_cast<int32_t>(lines.size()) || !lines[static_cast<size_t>(index)]) return false;
  line = lines[static_cast<size_t>(index)];
  return true;
}

// The selected line of a strategy that may trade now; a trade-locked strategy's line is left as it
// stands, with the lock's notice and sound, as the ladder and the chart's drags refuse it.
bool selectedTradableTriggerLine(CDockingContractChartWnd& pane, std::shared_ptr<FutureStrategy>& strategy,
                                 std::shared_ptr<StrategyTriggerLine>& line) {
  if (!selectedTriggerLine(pane, strategy, line)) return false;
  if (strategy->is_trade_locked == 0) return true;
  ::chart::model::noticeTradeLocked();
  return false;
}

// Sends the edited copy of the line (511) and shows the answer. The back end's snapshot that follows
// carries the action but not the units, so an accepted edit is written into the front end's line here
// (under the registry's lock; the chart's own unregistered line belongs to the UI thread).
bool sendTriggerLineUpdate(CDockingContractChartWnd& pane, FutureStrategy& strategy, StrategyTriggerLine& shown,
                           StrategyTriggerLine& edited) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return false;
  const QKClientProxy::WaitResult r = proxy->sendTriggerLineUpdatePrice(pane.contract(), &strategy, &edited);
  // A refused edit leaves the shown line as it was, since the change was made in the copy only.
  if (r.code == 0) acceptClientTriggerLineEdit(edited, &shown);
  notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
  invalidate(pane);
  // True means there was a proxy to send through; a refusal by the back end has been shown above
  // and still returns true.
  return true;
}

}  // namespace

bool createStrategyFromChart(CDockingContractChartWnd& pane) {
  ZRContractStatistics* model = pane.chartModel();
  const ZRContract* contract = pane.contract();
  if (model == nullptr) return false;
  {
    // The lock covers only the raising of the flag and is released before the calls to the back
    // end. Every return from here on has to lower the flag again.
    std::lock_guard lock(model->seriesMutex);
    pane.setChangingStrategy(true);
  }
  // The account comes from the contract's own stamp alone; no other account is tried in its place,
  // so an order cannot end up on one the contract does not name.
  const CTPAccount* account = contract != nullptr && contract->accountId[0] != '\0'
                                  ? tillerbay::findAccountById(contract->accountId)
                                  : nullptr;
  // A null contract also ends here, since no account is looked up for it. Below this block the
  // contract can be dereferenced without a test.
  if (account == nullptr) {
    const char* code = contract != nullptr ? contract->contract : "";
    TracePrintUtf8("[ACCT-INVARIANT] 图表新建策略: 合约 %s 无账户戳, 不建\n", code);
    char text[160];
    // The notice is in the system code page while the trace above takes UTF-8, so the literals are
    // converted here and the text is built a second time.
    std::snprintf(text, sizeof text, "%s %s %s", utf8ToAcp("图表新建策略: 合约"), code, utf8ToAcp("无账户戳, 不建"));
    showChartRefusal(text);
    pane.setChangingStrategy(false);
    return false;
  }
  const char* name = contract->isMultiLeg && contract->longName[0] != '\0' ? contract->longName : contract->contractName;
  // The trader's own strategy: it belongs to no auto-trade, even on a chart showing an auto-trade's
  // card (an auto-trade's strategy has its orders timed out and cancelled by the program).
  std::shared_ptr<FutureStrategy> strategy =
      ::chart::model::makeFutureStrategyForContract(account, contract, name, 0);
  // Bound only once the back end gave it an id: a refusal has been shown and the chart stays.
  if (!strategy || strategy->id == 0) {
    pane.setChangingStrategy(false);
    invalidate(pane);
    return false;
  }
  QKClientProxy* proxy = clientProxy();
  // Registered before the switch and the broadcasts below, because those hand on the strategy's id
  // and not the object.
  if (proxy != nullptr) proxy->upsertClientStrategy(strategy->id, strategy);
  if (contract->isMultiLeg && proxy != nullptr) {
    std::snprintf(strategy->user_id, sizeof strategy->user_id, "%s", contract->userId);
    std::snprintf(strategy->account_id, sizeof strategy->account_id, "%s", contract->accountId);
    // The combination is saved under the strategy's id written in decimal, so id 42 gives the GUID
    // "42". The change is made in a clone to leave the pane's own contract untouched.
    std::unique_ptr<ZRContract> combination(contract->clone());
    std::snprintf(combination->GUID, sizeof combination->GUID, "%lld", static_cast<long long>(strategy->id));
    const QKClientProxy::WaitResult r = proxy->saveMultilegContract(combination.get());
    // A failed save is only reported: the strategy already exists in the back end, so the chart
    // still goes over to it.
    if (r.code != 0) notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
  }
  {
    std::lock_guard lock(model->seriesMutex);
    pane.pointer.currentDrawingTool = 0;
  }
  // The model takes its own lock for the switch.
  model->switchContract(contract, strategy->id, -1);
  // Done after the switch, so the chart is built from the model as it stands with the new
  // strategy.
  if (::chart::engine::D2DXYChartView* view = pane.chartView()) {
    std::lock_guard lock(model->seriesMutex);
    view->chartModel = model;
    view->buildChart();
  }
  pane.setChangingStrategy(false);
  // The chart trades the new strategy from now on, whatever binding it was still waiting for.
  pane.keepShownBinding();
  // The ladders of the link group trade the new strategy, as the lists and combination panes show it.
  pane.broadcastOwnBinding(strategy->id, false);
  broadcastStrategyToPanes(pane, strategy->id, 1, kAnnounceStrategyLists | kAnnounceMultiLegs, strategy->account_id);
  pane.updateCaption();
  invalidate(pane);
  return true;
}

bool openTriggerLineSettings(CDockingContractChartWnd& pane) {
  std::shared_ptr<FutureStrategy> strategy;
  std::shared_ptr<StrategyTriggerLine> line;
  // The trade lock is not asked here, unlike in the edits below: the settings also open for a
  // locked strategy's line.
  if (!selectedTriggerLine(pane, strategy, line)) return false;
  ui::docking::QKDockingPane* settings = openPaneAtCursor(kTriggerLineSettingsPane, u"触发线设置", 510, 245);
  if (settings == nullptr) return false;
  if (chartAutoTradeHost().bindTriggerLine)
    chartAutoTradeHost().bindTriggerLine(settings, pane.chartModel()->shownContract(), strategy, *line);
  return true;
}

bool deleteSelectedTriggerLine(CDockingContractChartWnd& pane) {
  std::shared_ptr<FutureStrategy> strategy;
  std::shared_ptr<StrategyTriggerLine> line;
  QKClientProxy* proxy = clientProxy();
  // The proxy is tested first, so without one the trader gets no lock notice for a command that
  // could not be sent anyway.
  if (proxy == nullptr || !selectedTradableTriggerLine(pane, strategy, line)) return false;
  const QKClientProxy::WaitResult r = proxy->sendTriggerLineDelete(pane.contract(), strategy.get(), line.get());
  notifyCommandResult(static_cast<int32_t>(r.code), r.message.c_str());
  // The line is not taken out of the model here; this function only reports the answer and asks
  // for a repaint.
  invalidate(pane);
  return true;
}

bool setSelectedTriggerLineAction(CDockingContractChartWnd& pane, int32_t action) {
  std::shared_ptr<FutureStrategy> strategy;
  std::shared_ptr<StrategyTriggerLine> line;
  // Only 1 (the buy command) and 2 (the sell command) are accepted. The range is tested before the
  // line is looked up, so a wrong value causes no lock notice.
  if ((action != 1 && action != 2) || !selectedTradableTriggerLine(pane, strategy, line)) return false;
  StrategyTriggerLine edited = copyOfClientTriggerLine(*line);  // the shown line changes once the back end took it
  edited.trigged_action = action;
  return sendTriggerLineUpdate(pane, *strategy, *line, edited);
}

bool setSelectedTriggerLineVolume(CDockingContractChartWnd& pane, int32_t units) {
  std::shared_ptr<FutureStrategy> strategy;
  std::shared_ptr<StrategyTriggerLine> line;
  if (units < 1 || !selectedTradableTriggerLine(pane, strategy, line)) return false;
  StrategyTriggerLine edited = copyOfClientTriggerLine(*line);
  edited.trigged_position = units;
  return sendTriggerLineUpdate(pane, *strategy, *line, edited);
}

bool strategyOverlayUnder(CDockingContractChartWnd& pane, platform::gfx::PointF at) {
  const ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr || model->strategyId == 0) return false;
  // Starts at -1 so that a query which leaves it unwritten does not count as a hit; both a true
  // return and a 0 here are needed.
  int32_t result = -1;
  ::chart::model::HitQuery query;
  query.result = &result;
  query.model = model;
  query.x = at.x;
  query.y = at.y;
  return ::chart::model::hitTestStrategyOverlay(model->strategyId, query) && result == 0;
}

// The part pressed is read from the overlay's stored hitCode and not worked out from the point, so
// that code has to be current when this is called. The point itself serves only the drag and the
// later comparison at release.
void pressStrategyOverlay(CDockingContractChartWnd& pane, platform::gfx::PointF at) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  int32_t part = kOverlayNothing;
  FutureStrategy copy;
  platform::gfx::RectF rect{};
  // The callback just copies what is needed. Menus, confirmations and commands run after it has
  // returned and work on the copy, not on the shared strategy.
  const bool found = applyStrategyOverlayPress(model->strategyId, [&](FutureStrategy& s, ClientStrategyAnnex& annex) {
    part = annex.overlay.hitCode;
    copy = s;
    // Parts without a rectangle of their own fall to the lock button's, which does no harm because
    // only the menus opened below a part use rect.
    rect = part == kOverlayLink          ? annex.overlay.linkButton
           : part == kOverlayStatusBadge ? annex.overlay.statusBadge
           : part == kOverlayStopText    ? annex.overlay.stopText
                                         : annex.overlay.lockButton;
  });
  ChartPointerState& pointer = pane.pointer;
  // Cleared before the part is known, so a label press left over from earlier cannot be completed
  // by this one's release.
  pointer.labelPressed = false;
  if (!found) part = kOverlayNothing;
  switch (part) {
    case kOverlayStatusBadge:
    case kOverlayStopText:
      pointer.pressed = false;
      showOverlayMenu(pane, part == kOverlayStatusBadge ? ::chart::model::strategyStatusMenuItems(copy)
                                                        : ::chart::model::stopMenuItems(copy),
                      rect);
      return;
    case kOverlayLock:
      if (QKClientProxy* proxy = clientProxy()) {
        // Asks for the opposite of the copied state: 0 requests a lock, another value its removal.
        // The local strategy is not changed here, and only a failure is announced.
        proxy->sendStrategyUpdateTradeLock(pane.contract(), &copy, copy.is_trade_locked == 0,
                                           [](int32_t result, const char* message, const char*) {
                                             if (result != 0) showCommandFailure(message, "锁定切换失败");
                                           });
      }
      pointer.pressed = false;
      return;
    case kOverlayRound:
    case kOverlayRun:
      // Posted and not called directly, so the command is handled from the message queue after
      // this press has been dealt with.
      platform::ui::PostMessage(pane.hwnd(), platform::ui::WM_COMMAND,
                                static_cast<platform::ui::WPARAM>(part == kOverlayRound ? kRoundCommand : kRunCommand), 0);
      pointer.pressed = false;
      return;
    case kOverlayLink:
      pointer.pressed = false;
      // A group id other than 0 means follow orders are on, so the press offers to stop them after
      // a confirmation; with 0 it opens the list of groups to start them.
      if (copy.follow_group_id != 0) {
        const ui::docking::PaneRef ref = pane.getPaneRef();
        ui::controls::CPopupConfirmWnd::show(utf8ToAcp("停用跟单"), utf8ToAcp("确定停用该策略的跟单? (影子策略保留, 可人工平仓)"), 2,
                                             [ref](int32_t answer) {
                                               if (auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve()))
                                                 disableFollowOrder(*chart, answer);
                                             });
      } else {
        showFollowOrderGroups(pane, rect);
      }
      return;
    case kOverlayClose:
      pointer.pressed = false;
      if (pane.contract() != nullptr) {
        // A clone is passed so that setContract does not read from the very contract it may be
        // replacing.
        std::unique_ptr<ZRContract> keep(pane.contract()->clone());
        pane.setContract(keep.get(), 0, -1);
      }
      return;
    default:
      break;
  }
  // Elsewhere on the overlay: the following moves drag the label; a press on the card that ends where
  // it began changes the label's mode.
  platform::gfx::PointF offset{};
  // When no drag can begin, the press is dropped so that the following moves drag nothing. A card
  // press is still noted below, so the label's mode can change even then.
  if (!found || !beginStrategyOverlayDrag(model->strategyId, at.x, at.y, offset)) pointer.pressed = false;
  if (found && part == kOverlayCard) {
    pointer.labelPressed = true;
    pointer.labelPressAt = platform::ui::POINT{static_cast<int>(at.x), static_cast<int>(at.y)};
  }
}

// The modes go round as 3, 7, 1 and back to 3. Another value is returned unchanged and so stays
// out of the cycle.
int32_t nextStrategyLabelMode(int32_t mode) {
  switch (mode) {
    case 3:
      return 7;
    case 7:
      return 1;
    case 1:
      return 3;
    default:
      return mode;
  }
}

bool releaseStrategyLabel(CDockingContractChartWnd& pane, platform::ui::POINT at) {
  ChartPointerState& pointer = pane.pointer;
  ZRContractStatistics* model = pane.chartModel();
  const bool wasPressed = pointer.labelPressed;
  // Read and cleared before the tests, so one press changes the mode at most once, whether or not
  // the release counts.
  pointer.labelPressed = false;
  // Up to 2 pixels of movement on each axis still count as a click: pressed at (100, 50), a
  // release at (102, 48) changes the mode and one at (103, 50) does not.
  if (!wasPressed || model == nullptr || std::abs(at.x - pointer.labelPressAt.x) > 2 ||
      std::abs(at.y - pointer.labelPressAt.y) > 2)
    return false;
  const int32_t mode = nextStrategyLabelMode(model->autoTradeDisplayValue);
  model->autoTradeDisplayValue = mode;
  // The mode is held in the model and in the strategy's annex. Both are written with the same
  // value, as the next step is taken from the model's and would otherwise part from the overlay's.
  applyStrategyOverlayPress(model->strategyId, [mode](FutureStrategy&, ClientStrategyAnnex& annex) {
    annex.overlay.displayValue = mode;
    annex.overlay.drawFlags = mode;
  });
  pane.markAllLayersDirty();
  invalidate(pane);
  return true;
}

void enableFollowOrder(CDockingContractChartWnd& pane, int64_t groupId) { sendFollowOrder(pane, 459, groupId, "跟单启用失败"); }

void disableFollowOrder(CDockingContractChartWnd& pane, int32_t confirmation) {
  if (confirmation == kConfirmYes) sendFollowOrder(pane, 460, 0, "停用跟单失败");
}

// True means the id belongs to the trigger line menu, even if the action was refused: the comma
// discards the action's own result.
bool onTriggerLineCommand(CDockingContractChartWnd& pane, int32_t id) {
  if (id == kTriggerLineDelete) return deleteSelectedTriggerLine(pane), true;
  if (id == kTriggerLineBuy || id == kTriggerLineSell) return setSelectedTriggerLineAction(pane, id - 10625), true;
  // The units follow from the id: 10630 gives 1, 10634 gives 5 and 10639 gives 10, so the lowest
  // pick already meets the minimum of one unit.
  if (id >= kTriggerLineUnitsFirst && id <= kTriggerLineUnitsLast)
    return setSelectedTriggerLineVolume(pane, id - 10629), true;
  return false;
}

}  // namespace panes::chart
