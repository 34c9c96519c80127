// The commands a chart sends for the strategy bound to it: its trailing stop (distance, mode,
// divisor, on/off), its second switch, its status and the combination of its position; and the
// result of the pane's request to delete a strategy.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/app_settings.h"
#include "app/command_result_notice.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/chart_notices.h"
#include "chart/model/strategy/strategy_card_menus.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/zr_contract.h"
#include "core/autotrade_rule_set.h"
#include "core/code_page.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/strategy_command_record.h"
#include "transport/proxy/ui_thread_poster.h"

namespace chart::model {

namespace {

// Last resort of setTrailingStopMode, when neither the strategy nor the settings give a positive
// distance.
constexpr int32_t kDefaultStopTicks = 50;
constexpr std::size_t kRuleSetTextLimit = 3999;
// The panes told when a strategy is deleted: strategy list, position and order panes.
const std::vector<int32_t> kStrategyPaneTypes = {17, 13, 20};

// Every command's answer is shown like any command result: a failure as a notice, a success by sound.
QKClientProxy::ResultCallback shownResult() {
  return [](int32_t result, const char* message, const char*) { notifyCommandResult(result, message); };
}

// A strategy locked for trading takes no change of its orders or stops from the chart: said, not sent.
bool lockedForTrading(const FutureStrategy& live) {
  if (live.is_trade_locked == 0) return false;
  noticeTradeLocked();
  return true;
}

// The trailing stop is armed along with a stop update when it is off and trading is not locked.
bool armingFor(const FutureStrategy& live) { return !live.ruleSet.isA0 && live.is_trade_locked == 0; }

// A command of the strategy-command record (437, 453 to 455) for the strategy's account.
void sendRecordCommand(QKClientProxy& proxy, const FutureStrategy& s, const tillerbay::ZRContract* shown,
                       uint16_t code, std::optional<int32_t> value) {
  const CTPAccount* account = s.account_id[0] != '\0' ? tillerbay::findAccountById(s.account_id) : nullptr;
  if (account == nullptr) {
    QKClientProxy::reportCommandNotSent(shownResult());
    return;
  }
  StrategyCommandRecord r = makeStrategyCommandRecord(code);
  r.strategyId = s.id;
  std::snprintf(r.userId, sizeof r.userId, "%s", account->user_id);
  std::snprintf(r.accountId, sizeof r.accountId, "%s", account->id);
  // The contract on show names the command; if there is none, the first leg's contract does, and a
  // strategy without legs sends an empty code.
  const char* codeText = shown != nullptr && shown->contract[0] != '\0' ? shown->contract
                          : s.leg_count > 0                               ? s.legs[0].contract
                                                                          : "";
  std::snprintf(r.contract, sizeof r.contract, "%s", codeText);
  // The record carries the revision of the strategy as it was read for this command, with the
  // revision check switched on.
  r.expectedRevision = s.revision;
  r.checkRevision = 1;
  if (value) r.intArg1 = *value;
  proxy.sendStrategyCommand(r, shownResult());
}

}  // namespace

// With the ask at 3500, a tick of 1 and 10 ticks, direction 1 gives a stop at 3490 and direction
// -1 gives 3510. Both stop prices start equal, and the high and low marks both restart at the ask,
// so nothing of an earlier trail is carried over. Only the caller's copy is changed.
void ZRContractStatistics::sendTrailStopAt(FutureStrategy& copy, int32_t ticks, bool arming) {
  // Prices, as the back end's stop update takes them: n ticks from the ask against the position.
  const double stop = askQuote - ticks * studyTick() * copy.direction;
  copy.actual_init_stop_price = stop;
  copy.actual_trail_stop_price = stop;
  copy.hhv_price = askQuote;
  copy.llv_price = askQuote;
  if (QKClientProxy* proxy = clientProxy())
    proxy->sendStrategyUpdateTrailstop(contract_.get(), &copy, shownResult(), arming ? 1 : 0);
}

// The edit is made on a copy, so the strategy in the client map keeps its values when the command
// is sent. Arming is judged from the live strategy, not from the edited copy.
void ZRContractStatistics::setTrailingStopTicks(int32_t n) {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  if (!live || clientProxy() == nullptr || lockedForTrading(*live)) return;
  FutureStrategy copy = *live;
  copy.trail_stop_tick = n;
  sendTrailStopAt(copy, n, armingFor(*live));
}

void ZRContractStatistics::setTrailingStopMode(int32_t mode) {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  if (!live || clientProxy() == nullptr || lockedForTrading(*live)) return;
  FutureStrategy copy = *live;
  const bool arming = armingFor(*live);
  copy.trail_stop_type = mode;
  // Mode 0 takes this short way only if the stop is not being armed and already has a distance.
  // Otherwise it needs fresh prices and falls through to the distance choice below.
  if (mode != 0 || (!arming && copy.trail_stop_tick > 0)) {
    // The stop keeps its distance and prices; only the mode changes.
    clientProxy()->sendStrategyUpdateTrailstop(contract_.get(), &copy, shownResult(), arming ? 1 : 0);
    return;
  }
  const int32_t configured = appSettings().nodeOption.m_strategy_init_stop_tick;
  // The first positive value wins: the strategy's trailing distance, its initial stop, the
  // configured one, then the default. With 0, 30 and 20 the distance is 30; with 0, 0 and 0 it is
  // 50.
  const int32_t ticks = live->trail_stop_tick > 0  ? live->trail_stop_tick
                        : live->init_stop_tick > 0 ? live->init_stop_tick
                        : configured > 0           ? configured
                                                   : kDefaultStopTicks;
  copy.trail_stop_tick = ticks;
  sendTrailStopAt(copy, ticks, arming);
}

// Setting a divisor also switches the stop to mode 1. Values below 2 are raised to 2, so 1 or 0 is
// sent as 2. The stop prices go out as the live strategy has them.
void ZRContractStatistics::setTrailingProfitDivisor(int32_t n) {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  QKClientProxy* proxy = clientProxy();
  if (!live || proxy == nullptr || lockedForTrading(*live)) return;
  FutureStrategy copy = *live;
  copy.trail_stop_type = 1;
  copy.trail_stop_divisor = std::max(n, 2);
  proxy->sendStrategyUpdateTrailstop(contract_.get(), &copy, shownResult(), armingFor(*live) ? 1 : 0);
}

namespace {

// The rule set with one switch inverted, sent as the strategy's settings text.
void sendToggledRules(QKClientProxy& proxy, const tillerbay::ZRContract* shown, const FutureStrategy& live,
                      bool AutotradeRuleSet::*flag) {
  FutureStrategy copy = live;
  copy.ruleSet.*flag = !(copy.ruleSet.*flag);
  const std::string text = serializeAutotradeRuleSet(copy.ruleSet);
  // The text is cut to the smaller of the fixed limit and the field size less one, which leaves
  // room for the terminator written after the copy.
  const std::size_t n = std::min({text.size(), kRuleSetTextLimit, sizeof copy.setting_config - 1});
  std::memcpy(copy.setting_config, text.data(), n);
  copy.setting_config[n] = '\0';
  proxy.updateStrategyTrailStopAndSetting(shown, &copy, shownResult());
}

}  // namespace

void ZRContractStatistics::toggleTrailingStop() {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  QKClientProxy* proxy = clientProxy();
  if (!live || proxy == nullptr || lockedForTrading(*live)) return;
  sendToggledRules(*proxy, contract_.get(), *live, &AutotradeRuleSet::isA0);
}

void ZRContractStatistics::toggleStrategyFlag() {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  QKClientProxy* proxy = clientProxy();
  if (!live || proxy == nullptr || lockedForTrading(*live)) return;
  sendToggledRules(*proxy, contract_.get(), *live, &AutotradeRuleSet::isQ1);
}

// Values 0 and 1 travel as the argument of command 437, while 3 goes out as a normal close through
// its own call. Any other value sends nothing.
void ZRContractStatistics::setStrategyStatus(int32_t status) {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  QKClientProxy* proxy = clientProxy();
  if (!live || proxy == nullptr) return;
  const FutureStrategy copy = *live;
  if (status == 0 || status == 1)
    sendRecordCommand(*proxy, copy, contract_.get(), 437, status);
  else if (status == 3)
    proxy->sendStrategyNormalClose(contract_.get(), &copy, shownResult());
}

void ZRContractStatistics::comboStrategyPosition() {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  QKClientProxy* proxy = clientProxy();
  if (!live || proxy == nullptr) return;
  sendRecordCommand(*proxy, FutureStrategy(*live), contract_.get(), 453, std::nullopt);
}

// Volume 0 stands for the whole position: an accumulated quantity of -4 is sent as 4. If that is 0
// as well, there is nothing to split and no command goes out.
void ZRContractStatistics::uncomboStrategyPosition(int32_t volume) {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  QKClientProxy* proxy = clientProxy();
  if (!live || proxy == nullptr) return;
  const FutureStrategy copy = *live;
  if (volume == 0) volume = std::abs(copy.accumulate_quantity);
  if (volume == 0) return;
  sendRecordCommand(*proxy, copy, contract_.get(), 454, volume);
}

// The return value says whether the id belongs to the split menu, not whether a command was sent,
// so true also comes back when the strategy is gone. Numbered items run from kMenuSplitBase + 1 to
// kMenuSplitBase + 20.
bool ZRContractStatistics::runSplitMenuItem(int32_t id) {
  if (id != kMenuSplitAll && (id <= kMenuSplitBase || id > kMenuSplitBase + 20)) return false;
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  if (!live) return true;
  const int32_t lots = splitMenuLots(id, *live);
  // A count of 0 must be stopped here, because uncomboStrategyPosition would take it as the whole
  // position.
  if (lots > 0) uncomboStrategyPosition(lots);
  return true;
}

void ZRContractStatistics::clearStrategyComboInfo() {
  const std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategyId);
  QKClientProxy* proxy = clientProxy();
  if (!live || proxy == nullptr) return;
  sendRecordCommand(*proxy, FutureStrategy(*live), contract_.get(), 455, std::nullopt);
}

// The window handle is taken now, while the pane is at hand. The answer may come after the pane
// has closed, and the handle is then the means to tell whether the model may still be touched.
ZRContractStatistics::CommandResult ZRContractStatistics::strategyDeletionResult(int64_t id, int32_t sequence) {
  const uintptr_t window = ownerPane != nullptr ? reinterpret_cast<uintptr_t>(ownerPane->window()) : 0;
  return [this, window, id, sequence](int32_t result, const char* message, const char*) {
    onDeleteStrategyResult(this, !commandResultIsSuccess(result), message, window, id, sequence);
  };
}

// The outcome is announced first, so the user hears of it even if the chart has closed. The model
// is read only after its window proves live, and a chart since bound to another strategy is left
// alone.
void ZRContractStatistics::onDeleteStrategyResult(ZRContractStatistics* model, bool failed, const char* text,
                                                  uintptr_t window, int64_t id, int32_t sequence) {
  if (failed) {
    postMainNotice(utf8ToAcpString(text != nullptr ? text : ""));
    playTradeAlert(2);
    return;
  }
  playTradeAlert(1);
  const UiThreadPoster* poster = uiThreadPoster();
  if (window == 0 || poster == nullptr || !poster->isLiveWindow(window)) return;
  if (model == nullptr || model->strategyId != id) return;
  model->strategyRendererPrice = std::nan("");
  model->strategyRendererIndex = -1;
  if (model->ownerPane != nullptr && noticeServices().postToMainWindow) {
    char broadcast[48];
    // The text is the id, a bar and an empty second part: id 12 gives "12|".
    std::snprintf(broadcast, sizeof broadcast, "%lld|%s", static_cast<long long>(id), "");
    model->ownerPane->broadcastToLinkedPanes(kStrategyDeletedBroadcast, broadcast, kStrategyPaneTypes);
  }
  char done[64];
  std::snprintf(done, sizeof done, "删除策略%d成功.", sequence);
  // The success sound was played above: one deletion, one sound.
  postMainNotice(utf8ToAcpString(done));
  model->switchContract(model->shownContract(), 0, -1);
}

}  // namespace chart::model
