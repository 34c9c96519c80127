/*
 * Carries out the chart pane's commands by id. runChartCommand offers an id to the strategy
 * visibility switch, the trigger lines, the shown auto-trade and the bound strategy, in that
 * order, and the first taker ends the search. Strategy commands mostly change the chart model,
 * while auto-trade commands go to the client proxy, whose answers are shown as notices. The
 * boolean it returns tells whether the id must be kept from the base class. openNewAutoTrade
 * stands apart: it opens the property pane and fills it for the chart's contract.
 */
#include "panes/chart/chart_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/command_result_notice.h"
#include "chart/model/strategy/strategy_card_menus.h"
#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/chart/chart_autotrade_host.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_pane_host.h"
#include "panes/chart/chart_spread_record.h"
#include "panes/chart/chart_strategy_visibility.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/strategy_command_record.h"
#include "ui/docking/link_groups.h"

namespace panes::chart {

namespace pui = platform::ui;
namespace cm = ::chart::model;
using cm::ZRContractStatistics;

namespace {

constexpr int32_t kTriggerLineSettings = 10600;
constexpr int32_t kStrategyHistory = 10799, kCloseOnFlat = 10521;
constexpr int32_t kStrategyHistoryPane = 33, kAutoTradeHistoryPane = 31, kAutoTradeLogPane = 32,
                  kAutoTradePropertyPane = 38;

// The callback captures nothing, so it stays valid when an answer arrives after the pane has gone.
const QKClientProxy::ResultCallback& shownResult() {
  static const QKClientProxy::ResultCallback done = [](int32_t code, const char* message, const char*) {
    notifyCommandResult(code, message);
  };
  return done;
}

void invalidate(CDockingContractChartWnd& pane) {
  if (pane.hwnd() != nullptr) pui::InvalidateRect(pane.hwnd(), nullptr, false);
}

// --- the bound strategy ---

bool runStrategyCommand(CDockingContractChartWnd& pane, int32_t id) {
  ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return false;
  // The offset from the base indexes kTrailTickChoices: base + 3 picks its fourth entry. The range
  // takes offsets 0 to 10, so the table needs eleven entries.
  if (id >= cm::kMenuTrailTicksBase && id <= cm::kMenuTrailTicksBase + 10) {
    model->setTrailingStopTicks(cm::kTrailTickChoices[id - cm::kMenuTrailTicksBase]);
  } else if (id == cm::kMenuFixedTicks || id == cm::kMenuProfitShare) {
    // The mode is the distance from kMenuFixedTicks, so fixed ticks is mode 0 and the two ids
    // cannot be renumbered independently.
    model->setTrailingStopMode(id - cm::kMenuFixedTicks);
  } else if (id >= cm::kMenuDivisorBase + 2 && id <= cm::kMenuDivisorBase + 4) {
    // Here the offset is the divisor itself: base + 2 sets 2 and base + 4 sets 4. Offsets 0 and 1
    // are not accepted by this branch.
    model->setTrailingProfitDivisor(id - cm::kMenuDivisorBase);
  } else if (id >= cm::kMenuStatusBase && id <= cm::kMenuStatusBase + 3) {
    model->setStrategyStatus(id - cm::kMenuStatusBase);
  } else if (id == cm::kMenuClose || id == cm::kMenuForceClose) {
    const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(model->strategyId);
    QKClientProxy* proxy = clientProxy();
    if (!live || proxy == nullptr) return true;
    // Both closes send this snapshot, so the strategy's values stay put even if the shared object
    // changes meanwhile.
    const FutureStrategy copy = *live;
    if (id == cm::kMenuForceClose) {
      // The chart deletes its strategy: the model's answer tells the linked panes (3123) and unbinds
      // it; the pane then shows its contract alone. The model is the pane's at the answer, none when
      // the pane has gone (the answer is still shown).
      const ui::docking::PaneRef ref = pane.getPaneRef();
      // The window handle is saved as a number when the command is sent, because the pane may not
      // resolve any more when the answer comes.
      const uintptr_t window = reinterpret_cast<uintptr_t>(pane.hwnd());
      const int64_t strategyId = copy.id;
      const int32_t sequence = copy.sequence;
      proxy->sendStrategyForceClose(
          pane.contract(), &copy, [ref, window, strategyId, sequence](int32_t code, const char* message, const char*) {
            auto* chart = dynamic_cast<CDockingContractChartWnd*>(ref.resolve());
            ZRContractStatistics* shown = chart != nullptr ? chart->chartModel() : nullptr;
            // Read before the result is handled, since that step may set the model's strategyId to
            // 0. Together with the check afterwards, this limits the rebind to a chart that showed
            // this strategy and has just lost it; a chart moved to another strategy meanwhile
            // keeps its binding.
            const bool bound = shown != nullptr && shown->strategyId == strategyId;
            ZRContractStatistics::onDeleteStrategyResult(shown, !commandResultIsSuccess(code), message, window,
                                                         strategyId, sequence);
            if (bound && shown->strategyId == 0) chart->setContract(chart->contract(), 0, -1);
          });
      return true;
    }
    // The lock spans the whole branch: the changing flag is raised, the close sent, the hover
    // dropped and the flag lowered before another thread can take seriesMutex.
    std::lock_guard lock(model->seriesMutex);
    pane.setChangingStrategy(true);
    proxy->sendStrategyNormalClose(pane.contract(), &copy, shownResult());
    pane.pointer.hoverKind = kHoverNothing;
    pane.pointer.hoverIndex = -1;
    pane.setChangingStrategy(false);
  } else if (id == kCloseOnFlat) {
    model->toggleStrategyFlag();
  } else if (id == cm::kMenuStopOff) {
    const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(model->strategyId);
    // The model offers a toggle, so the state is checked first; otherwise the "off" command would
    // switch a stopped trailing stop on.
    if (live && cm::strategyStopLossOn(*live)) model->toggleTrailingStop();
  } else if (id == cm::kMenuCombine) {
    model->comboStrategyPosition();
  } else if (id == cm::kMenuClearCombination) {
    // The split menu call both tests the id and runs it, so it comes after the ids handled above
    // and its true result means the work is done.
    model->clearStrategyComboInfo();
  } else if (model->runSplitMenuItem(id)) {
    return true;
  } else if (id == kStrategyHistory) {
    const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(model->strategyId);
    if (!live) return true;
    // The strategy is looked up before the pane is opened, so a strategy missing from the map does
    // not leave an empty history pane behind.
    ui::docking::QKDockingPane* history = openPaneAtCursor(kStrategyHistoryPane, u"历史成交", 510, 210);
    if (history != nullptr && chartAutoTradeHost().showStrategyHistory)
      chartAutoTradeHost().showStrategyHistory(history, model->shownContract(), *live);
  } else {
    return false;
  }
  return true;
}

// --- the shown auto-trade ---

// A command record of the auto-trade (733, 734, 731) for the account of its record; the result shown.
void sendAutoTradeCommand(const tillerbay::ZRAutoTradeData& record, uint16_t code, int32_t value) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return;
  const CTPAccount* account = tillerbay::findAccountById(record.accountId);
  if (account == nullptr) {
    // An account that is not found is reported through the usual result notice, whereas a missing
    // proxy ends the command silently.
    QKClientProxy::reportCommandNotSent(shownResult());
    return;
  }
  StrategyCommandRecord r = makeStrategyCommandRecord(code);
  std::snprintf(r.userId, sizeof r.userId, "%s", account->user_id);
  std::snprintf(r.accountId, sizeof r.accountId, "%s", account->id);
  // The precision caps the read at the size of the record's field, which may lack a terminator;
  // snprintf then cuts the text to the target and terminates it.
  std::snprintf(r.contract, sizeof r.contract, "%.*s", static_cast<int>(sizeof record.contract), record.contract);
  r.idArg1 = record.id;
  // The value's meaning depends on the code: for 733 it is 0 suspend, 1 run, 2 close; for 734 the
  // wanted can-open state; for 731 it is 1 long or -1 short.
  r.intArg1 = value;
  proxy->sendStrategyCommand(r, shownResult());
}

// The main frame's view shrunk by a quarter of its width left and right and a third of its height at
// the top and bottom, in screen coordinates.
pui::RECT middleOfMainView() {
  const auto& frameOf = ui::docking::paneBaseServices().mainFrameWindow;
  const pui::HWND frame = frameOf ? frameOf() : nullptr;
  pui::RECT r{};
  // Without a main frame the result is an all-zero rectangle.
  if (frame == nullptr) return r;
  pui::GetClientRect(frame, &r);
  // A client area of 1200 by 900 gives left 300, top 300, right 900 and bottom 600 before the
  // shift to screen coordinates.
  const int w = r.right - r.left, h = r.bottom - r.top;
  pui::POINT tl{r.left + w / 4, r.top + h / 3}, br{r.right - w / 4, r.bottom - h / 3};
  pui::ClientToScreen(frame, &tl);
  pui::ClientToScreen(frame, &br);
  return {tl.x, tl.y, br.x, br.y};
}

void showAutoTradeIn(ui::docking::QKDockingPane* target, CDockingContractChartWnd& pane,
                     const tillerbay::ZRAutoTradeData& record) {
  if (target == nullptr || !chartAutoTradeHost().showAutotrade) return;
  std::unique_ptr<tillerbay::ZRContract> contract;
  // The clone is freed when this function returns, so the receiver must copy what it keeps. It
  // gets null when the model shows no contract.
  if (pane.chartModel() != nullptr && pane.chartModel()->shownContract() != nullptr)
    contract.reset(pane.chartModel()->shownContract()->clone());
  chartAutoTradeHost().showAutotrade(target, contract.get(), record);
}

// The auto-trade command; nullopt when the id is not one, else whether the base must not see it.
std::optional<bool> runAutoTradeCommand(CDockingContractChartWnd& pane, int32_t id) {
  // The whole span 4010 to 4037 is claimed, including unused numbers such as 4014, which end in
  // the default case and do not reach the strategy commands.
  if (id < kAutoTradeSuspend || id > kAutoTradeSettings) return std::nullopt;
  const tillerbay::ZRAutoTradeData* shown = shownAutoTrade(pane);
  // Without a shown auto-trade the id still counts as an auto-trade command: nothing is sent, and
  // the base may see it.
  if (shown == nullptr) return false;
  const tillerbay::ZRAutoTradeData record = *shown;  // the commands may replace the pane's copy
  QKClientProxy* proxy = clientProxy();
  switch (id) {
    case kAutoTradeSuspend:
    case kAutoTradeRun:
    case kAutoTradeClose:
      // The offset from kAutoTradeSuspend is the value sent: 4010 gives 0, 4011 gives 1, 4012
      // gives 2. The three ids must stay consecutive.
      sendAutoTradeCommand(record, 733, id - kAutoTradeSuspend);
      invalidate(pane);
      return false;
    case kAutoTradeToggleCanOpen:
      // Sends the opposite of the status read at this moment, not of what was drawn when the
      // button was pressed.
      sendAutoTradeCommand(record, 734, autoTradeLiveStatus(record).canOpen ? 0 : 1);
      invalidate(pane);
      return false;
    case kAutoTradeOpenLong:
    case kAutoTradeOpenShort:
      sendAutoTradeCommand(record, 731, id == kAutoTradeOpenLong ? 1 : -1);
      return false;
    case kAutoTradeCloseLong:
    case kAutoTradeCloseShort:
      // Closing has its own proxy call instead of a command record, but uses the same signs as
      // opening: 1 for long, -1 for short.
      if (proxy != nullptr)
        proxy->sendAutotradeClosePosition(record.accountId, record.id, record.contract,
                                          id == kAutoTradeCloseLong ? 1 : -1, shownResult());
      return false;
    case kAutoTradeHistory:
    case kAutoTradeLog: {
      const bool history = id == kAutoTradeHistory;
      const auto& open = chartPaneHost().openOrActivatePane;
      // If no pane comes back, showAutoTradeIn receives null and returns without showing anything.
      if (open)
        showAutoTradeIn(open(history ? kAutoTradeHistoryPane : kAutoTradeLogPane,
                             history ? u"算法交易历史成交" : u"算法交易日志", middleOfMainView()),
                        pane, record);
      return false;
    }
    case kAutoTradeSettings: {
      // A spread maker is edited in the tier editor at the cursor. The null row means the record
      // is loaded and the editor opened without adding a tier.
      if (record.type == kSpreadMakerAlgorithm) {
        pui::POINT cursor{};
        pui::GetCursorPos(&cursor);
        addSpreadTierAndOpenEditor(record.accountId, record, nullptr, cursor);
        return true;
      }
      char title[64];
      // The text is UTF-8: six characters of three bytes, two brackets, at most eleven for the
      // number and the terminator make 32 bytes, so 64 is enough.
      std::snprintf(title, sizeof title, "算法交易属性[%d]", record.sequence);
      const std::u16string wide = utf8ToCString(title);
      ui::docking::QKDockingPane* property = openPaneCentred(kAutoTradePropertyPane, wide.c_str(), 900, 640);
      if (property == nullptr) return true;
      showAutoTradeIn(property, pane, record);
      return false;
    }
    default:
      return false;
  }
}

// The account a new auto-trade of the chart trades on: its strategy's, else its contract's stamp,
// else the one logged-in account; "" when none is logged in.
std::string newAutoTradeAccount(CDockingContractChartWnd& pane, const tillerbay::ZRContract& contract) {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return {};
  const ZRContractStatistics* model = pane.chartModel();
  // A strategy whose account is not logged in does not end the search; the contract's account is
  // tried next.
  if (model != nullptr && model->strategyId != 0)
    if (const std::shared_ptr<FutureStrategy> s = getClientFutureStrategy(model->strategyId);
        s != nullptr && proxy->isAccountLoggedIn(s->account_id))
      return s->account_id;
  if (contract.accountId[0] != '\0' && proxy->isAccountLoggedIn(contract.accountId)) return contract.accountId;
  const std::vector<std::string> ids = proxy->loggedInAccounts();
  // Two or more logged-in accounts also give "", because nothing here tells which one is meant.
  return ids.size() == 1 ? ids.front() : std::string();
}

}  // namespace

bool openNewAutoTrade(CDockingContractChartWnd& pane) {
  const ZRContractStatistics* model = pane.chartModel();
  const tillerbay::ZRContract* contract = model != nullptr && model->shownContract() != nullptr ? model->shownContract()
                                                                                                 : pane.contract();
  if (contract == nullptr) {
    showChartRefusal(utf8ToAcp("新建算法交易: 图表尚无合约"));
    return false;
  }
  // Checked before the pane is opened, so no blank property pane appears when nothing is installed
  // to fill it.
  if (!chartAutoTradeHost().newAutotrade) return false;
  ui::docking::QKDockingPane* property = openPaneCentred(kAutoTradePropertyPane, u"新建算法交易", 900, 640);
  if (property == nullptr) {
    showChartRefusal(utf8ToAcp("\"算法交易属性\"窗口未能打开"));
    return false;
  }
  const std::unique_ptr<tillerbay::ZRContract> copy(contract->clone());
  // The account may be "" here, and the period is 0 when the chart has no model, so the callback
  // has to cope with both. The clone it is given is freed on return.
  chartAutoTradeHost().newAutotrade(property, *copy, newAutoTradeAccount(pane, *copy), model != nullptr ? model->periodType : 0);
  return true;
}

bool runChartCommand(CDockingContractChartWnd& pane, int32_t id) {
  if (id == static_cast<int32_t>(ui::docking::kHideStrategyCommand)) {
    toggleStrategiesShown(pane);
    return false;
  }
  if (onTriggerLineCommand(pane, id)) return false;
  if (id == kTriggerLineSettings) {
    openTriggerLineSettings(pane);
    return false;
  }
  // The condition tests whether the optional holds a value, not the value itself: a held false
  // still ends the search here and is returned.
  if (const std::optional<bool> autoTrade = runAutoTradeCommand(pane, id)) return *autoTrade;
  // The handled flag is not passed on, so the base also gets to see the ids of strategy commands.
  runStrategyCommand(pane, id);
  return false;
}

}  // namespace panes::chart
