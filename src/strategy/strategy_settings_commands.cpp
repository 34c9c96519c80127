// The dispatcher's handlers of the strategy settings commands: the chart label position, names, stop
// settings and rule set, trade locks, the stock-option combination state and the conversion into a
// multi-leg strategy. They trade nothing; each persists what it changed and tells the front end.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_persistence.h"
#include "core/autotrade_rule_set.h"
#include "core/code_page.h"
#include "db/db_write_request.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/gbk_text.h"
#include "strategy/multi_leg_commands.h"

namespace {

// Handles the commands that edit a strategy's own settings in place. runStrategySettingsCommand
// picks out the names it owns and refuses a missing strategy. It then passes the split command to
// one handler, whose returned text, "ok" or a refusal, becomes the answer. The handlers read their
// arguments from token 7 onwards and check the token count before indexing. Those that move a stop
// also recalculate the price figures, so the stop sent may already be tightened when it is
// reported back.
constexpr std::size_t kSettingLimit = 3999;

// The stop settings change only for a new or running strategy.
constexpr const char* kStopStatusRefusal = "新建/运行状态才允许修改止损设置";

const char* lockText(bool locked) { return locked ? "锁定交易" : "解锁交易"; }

// Gives a refusal without a recorded reason a fixed text, so a failed command never answers with
// an empty string.
std::string refusalOf(FutureStrategyTools& tools) {
  return tools.lastError().empty() ? std::string("操作失败(无错误描述)") : tools.lastError();
}

// setting_config is the text form of ruleSet. Call this after changing ruleSet in code, or the
// stored text and the rules in use drift apart. The size passed is the smaller of the field and
// 4000 bytes.
void writeRuleSetText(FutureStrategy& s) {
  copyGbkText(s.setting_config, std::min(sizeof s.setting_config, kSettingLimit + 1), serializeAutotradeRuleSet(s.ruleSet));
}

// x is cut to a whole number while y keeps its fraction: "12.7" and "12.7" give x = 12 and y =
// 12.7. Text that is no number becomes 0.
std::string updateXy(FutureStrategyTools& tools, FutureStrategy& s, const std::vector<std::string>& t) {
  if (t.size() < 9) return "error command size";
  s.x = static_cast<int32_t>(std::atof(t[7].c_str()));
  s.y = std::atof(t[8].c_str());
  enqueueStrategyWrite(&tools.worker(), &s, kDbStrategyXY);
  emitStrategyFull(tools.worker(), s);
  return "ok";
}

// A given name replaces both name and sub-name. The automatic name replaces only the first and
// leaves the sub-name as it was.
std::string updateName(FutureStrategyTools& tools, FutureStrategy& s, const std::vector<std::string>& t) {
  if (t.size() < 9) return "error command size";
  CTPAccountWorker& w = tools.worker();
  if (!t[7].empty()) {
    copyGbkText(s.strategy_name, sizeof s.strategy_name, t[7]);
    // "0" is how the command sends an empty sub-name.
    copyGbkText(s.strategy_sub_name, sizeof s.strategy_sub_name, t[8] == "0" ? std::string() : t[8]);
  } else {
    // An empty name asks for the automatic name of the strategy's combination.
    const MultilegContract* c = tools.findMultilegContract(s.multileg_contract_id);
    const std::string automatic = c != nullptr ? tools.autoNameOfCombination(*c) : std::string();
    // With no combination found, or no name for it, the command still succeeds, but nothing is
    // changed, written or sent.
    if (automatic.empty()) return "ok";
    copyGbkText(s.strategy_name, sizeof s.strategy_name, automatic);
  }
  enqueueStrategyWrite(&w, &s, kDbStrategyName);
  emitStrategyFull(w, s);
  return "ok";
}

// Ten tokens are required. The later ones (extremes, stop type, divisor, rule switch) are
// optional, and each is guarded by its own size check.
std::string updateTrailStop(FutureStrategyTools& tools, FutureStrategy& s, const ContractTradeInfo* info,
                            const std::vector<std::string>& t) {
  if (t.size() < 10) return "error command size";
  // Checked before the first assignment, so a refused command leaves the strategy untouched.
  if (s.status != 0 && s.status != 1) return kStopStatusRefusal;
  CTPAccountWorker& w = tools.worker();
  // A missing token reads as 0. If both extremes are missing, hhv_price and llv_price become 0,
  // which calculateStrategyInternalPrice takes as the sign to restart them at the current price.
  auto real = [&](std::size_t i) { return i < t.size() ? std::atof(t[i].c_str()) : 0.0; };
  // Without contract data the tick is 0, and snapToTick then returns the price unchanged.
  const double tick = info != nullptr ? info->minTick : 0.0;
  // On the tick as every price entry: halves away from zero.
  auto onTick = [&](double v) { return snapToTick(v, tick); };
  s.trail_stop_tick = std::atoi(t[7].c_str());
  s.actual_init_stop_price = onTick(real(8));
  s.actual_trail_stop_price = onTick(real(9));
  s.stop_trigger_time = 0;
  s.hhv_price = real(10);
  s.llv_price = real(11);
  postStrategyTrailStopPrice(&w, &s, s.trail_stop_tick, s.actual_init_stop_price, s.actual_trail_stop_price,
                             s.hhv_price, s.llv_price);
  // Set only when type or divisor really differs, so resending the same values causes no settings
  // write.
  bool settings = false;
  if (t.size() >= 13) {
    const int type = std::atoi(t[12].c_str());
    settings = settings || type != s.trail_stop_type;
    s.trail_stop_type = type;
  }
  if (t.size() >= 14) {
    // The gain is divided by this number in computeTrailStop, so it is held at 2 or more: "0", "1"
    // and unreadable text all become 2.
    const int divisor = std::max(std::atoi(t[13].c_str()), 2);
    settings = settings || divisor != s.trail_stop_divisor;
    s.trail_stop_divisor = divisor;
  }
  if (settings) enqueueStrategyWrite(&w, &s, kDbStrategyTrailStopSettings);
  // This token can only switch the rule on. Any value but 1 leaves it as it is, and a rule already
  // on is not written again.
  if (t.size() >= 15 && std::atoi(t[14].c_str()) == 1 && !s.ruleSet.isA0) {
    s.ruleSet.isA0 = true;
    writeRuleSetText(s);
    enqueueStrategyWrite(&w, &s, kDbStrategySettingConfig);
  }
  // Runs after the new stops and extremes are in place, because the calculation starts from them.
  // For a long strategy it may raise the trailing stop just set, for a short one lower it.
  if (tools.isStrategyMarketDataReady(s)) {
    tools.calculateStrategyInternalPrice(s, info);
    enqueueStrategyWrite(&w, &s, kDbStrategyActualPrice);
  }
  emitStrategyFull(w, s);
  return "ok";
}

// Replaces the whole rule set from one text token. An empty token is accepted and changes nothing.
std::string updateTrailStopAndSetting(FutureStrategyTools& tools, FutureStrategy& s, const ContractTradeInfo* info,
                                      const std::vector<std::string>& t) {
  if (t.size() < 8) return "error command size";
  if (s.status != 0 && s.status != 1) return kStopStatusRefusal;
  const std::string& text = t[7];
  if (text.empty()) return "ok";
  CTPAccountWorker& w = tools.worker();
  // Parsing goes into a copy, so text that fails halfway cannot leave the strategy with a mix of
  // old and new rules.
  AutotradeRuleSet rules = s.ruleSet;
  std::string error;
  if (!parseAutotradeRuleSet(text, rules, &error))
    return "规则设置无法解析: " + (error.empty() ? std::string("格式错误") : error);
  s.ruleSet = rules;
  // The text is stored as it was sent, not serialized again from the parsed rules.
  copyGbkText(s.setting_config, std::min(sizeof s.setting_config, kSettingLimit + 1), text);
  enqueueStrategyWrite(&w, &s, kDbStrategySettingConfig);
  // Only in status 0 do the rule set's a1 and b1 become the initial and trailing stop distances.
  // In status 1 the strategy keeps the distances it has.
  if (s.status == 0) {
    s.init_stop_tick = s.ruleSet.a1;
    s.trail_stop_tick = s.ruleSet.b1;
    enqueueStrategyWrite(&w, &s, kDbStrategyTrailStopSettings);
  }
  if (tools.isStrategyMarketDataReady(s)) {
    // Starting values beyond any real price: the next price is above the first and below the
    // second, so both extremes become that price. With 4000 the result is 4000 and 4000.
    s.hhv_price = -2147483648.0;
    s.llv_price = 2147483647.0;
    tools.calculateStrategyInternalPrice(s, info);
    enqueueStrategyWrite(&w, &s, kDbStrategyActualPrice);
  }
  emitStrategyFull(w, s);
  return "ok";
}

std::string updateTradeLock(FutureStrategyTools& tools, FutureStrategy& s, const std::vector<std::string>& t) {
  if (t.size() < 8) return "error command size";
  CTPAccountWorker& w = tools.worker();
  // Any non-zero number locks, and the field only ever holds 0 or 1.
  s.is_trade_locked = std::atoi(t[7].c_str()) != 0 ? 1 : 0;
  enqueueStrategyWrite(&w, &s, kDbStrategyTradeLock);
  emitStrategySnapshotDroppable(w, s, w.liteStrategyUpdates());
  char text[128];
  std::snprintf(text, sizeof text, "策略[%d] %s", s.sequence, lockText(s.is_trade_locked != 0));
  w.writeOperationLog(&s, nullptr, 1, text);
  return "ok";
}

// The leg is named by its id, not by its position in the strategy. An unknown id is refused before
// anything changes.
std::string updateLegTradeLock(FutureStrategyTools& tools, FutureStrategy& s, const std::vector<std::string>& t) {
  if (t.size() < 9) return "error command size";
  CTPAccountWorker& w = tools.worker();
  const int64_t legId = std::atoll(t[7].c_str());
  FutureStrategyLeg* leg = nullptr;
  for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs); ++i)
    if (s.legs[i].id == legId) leg = &s.legs[i];
  if (leg == nullptr) return "leg not found";
  leg->is_trade_locked = std::atoi(t[8].c_str()) != 0 ? 1 : 0;
  enqueueStrategyLegWrite(&w, &s, leg);
  emitStrategyFull(w, s);
  char text[256];
  // The conversion can yield a null pointer, which must not reach the %s below.
  const char* contract = acpToUtf8(leg->contract);
  std::snprintf(text, sizeof text, "策略[%d] 腿[%s] %s", s.sequence, contract ? contract : "",
                lockText(leg->is_trade_locked != 0));
  w.writeOperationLog(&s, leg, 1, text);
  return "ok";
}

// Drops the recorded combinations only; no split is requested here.
std::string clearCombinationInfo(FutureStrategyTools& tools, FutureStrategy& s) {
  CTPAccountWorker& w = tools.worker();
  s.comb_volume = 0;
  enqueueStrategyWrite(&w, &s, kDbStrategyCombInfo);
  const std::string strategyId = std::to_string(s.id);
  // The delete requests need the ids in combs, so they go out before combCount is set to 0.
  for (int i = 0; i < std::clamp(s.combCount, 0, kStrategyMaxCombs); ++i) {
    DbWriteRequest request = makeCombDelete(s.user_id, s.account_id, strategyId.c_str(), s.combs[i].id);
    w.persist(request);
  }
  s.combCount = 0;
  emitStrategySnapshotDroppable(w, s, w.liteStrategyUpdates());
  emitStrategyFull(w, s);
  return "ok";
}

// Serves three command names. Clearing is tested first and the combining command next; whatever
// remains is treated as the splitting command.
std::string combinationCommand(FutureStrategyTools& tools, FutureStrategy& s, const std::string& name,
                               const std::vector<std::string>& t) {
  const CTPAccount* a = tools.worker().account();
  if (a == nullptr || a->exchange_type != static_cast<int>(ExchangeType::SOPT)) return "command requires SOPT account";
  if (name == "strategy_clear_combo_info") return clearCombinationInfo(tools, s);
  if (name == "strategy_combo_combo") {
    // A return of 0 does not prove that a combination was started, hence the second test on
    // combTaskKind and lastError.
    if (tools.tryDeclareCombination(s) != 0) return refusalOf(tools);
    // Considered but not started: the start's refusal is the answer.
    if (s.combTaskKind == 0 && !tools.lastError().empty()) return tools.lastError();
  } else {
    if (t.size() < 8) return "error command size";
    // Only a negative result is a failure here, unlike the other calls, where any non-zero value
    // is.
    if (tools.splitCombinationBeforeClose(s, std::atoi(t[7].c_str()), -1) < 0) return refusalOf(tools);
  }
  emitStrategyFull(tools.worker(), s);
  return "ok";
}

}  // namespace

// Returns false, with result untouched, only for a name that is not in the list. True means the
// command was dealt with, even if the answer is a refusal.
bool runStrategySettingsCommand(FutureStrategyTools& tools, const std::vector<std::string>& tokens,
                                FutureStrategy* strategy, ContractTradeInfo* info, std::string& result) {
  // A name added here also needs its own branch below. Otherwise it falls through to
  // combinationCommand, which would run it as the splitting command.
  static const char* const kNames[] = {
      "strategy_update_xy",         "strategy_update_name",          "strategy_update_trailstop",
      "strategy_update_trailstop_and_setting", "strategy_update_trade_lock", "strategy_update_leg_trade_lock",
      "strategy_combo_combo",       "strategy_combo_uncombo",        "strategy_clear_combo_info",
      "strategy_convert_to_multileg"};
  const std::string name = tokens.empty() ? std::string() : tokens[0];
  if (std::none_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; })) return false;
  if (strategy == nullptr) {
    result = "invalid strategy id";
    return true;
  }
  FutureStrategy& s = *strategy;
  if (name == "strategy_update_xy") result = updateXy(tools, s, tokens);
  else if (name == "strategy_update_name") result = updateName(tools, s, tokens);
  else if (name == "strategy_update_trailstop") result = updateTrailStop(tools, s, info, tokens);
  else if (name == "strategy_update_trailstop_and_setting") result = updateTrailStopAndSetting(tools, s, info, tokens);
  else if (name == "strategy_update_trade_lock") result = updateTradeLock(tools, s, tokens);
  else if (name == "strategy_update_leg_trade_lock") result = updateLegTradeLock(tools, s, tokens);
  else if (name == "strategy_convert_to_multileg")
    result = tools.convertStrategyToMultileg(s) != 0 ? refusalOf(tools) : (emitStrategyFull(tools.worker(), s), "ok");
  else result = combinationCommand(tools, s, name, tokens);
  return true;
}
