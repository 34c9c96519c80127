/*
 * Turns a position that is already open into a filled strategy record with a single leg. The
 * function only builds the record: ids, the pool, routing and database writes are left to its
 * caller. The strategy and leg 0 receive the same signed quantity, average price and amount, so
 * the two levels agree from the start. The reset of the whole record comes first, and everything
 * not set afterwards keeps its default.
 */
#include "strategy/strategy_from_position.h"

#include <cstdio>
#include <string>

#include "core/autotrade_rule_set.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"

FutureStrategy* makeStrategyFromPosition(const char* userId, const char* accountId, int64_t id,
                                         const ContractTradeInfo& info, int direction, int lots, double price,
                                         FutureStrategy* target, int64_t now) {
  // The reset that follows also wipes the id of a slot passed in as `target`, which is why the id
  // is written again below.
  FutureStrategy* s = target != nullptr ? target : new FutureStrategy();
  *s = FutureStrategy{};
  // Only an option with a filled underlying is grouped under it; a future, or an option without
  // one, becomes its own underlying.
  const bool optionWithUnderlying = info.isOption && info.underlying[0] != '\0';
  const char* underlying = optionWithUnderlying ? info.underlying : info.contract;
  const char* underlyingName = optionWithUnderlying ? info.underlyingName : info.name;
  s->id = id;
  // Keeps the low 32 bits of the id.
  s->sequence = static_cast<int32_t>(id);
  std::snprintf(s->user_id, sizeof s->user_id, "%s", userId ? userId : "");
  std::snprintf(s->account_id, sizeof s->account_id, "%s", accountId ? accountId : "");
  std::snprintf(s->underlying, sizeof s->underlying, "%.*s", static_cast<int>(sizeof s->underlying) - 1, underlying);
  std::snprintf(s->underlying_name, sizeof s->underlying_name, "%s", underlyingName);
  std::snprintf(s->strategy_name, sizeof s->strategy_name, "%s", info.name);
  s->strategy_type = 0;
  s->autotrade_id = 0;
  s->is_real_trade = true;
  s->status = 1;
  s->x = 0;
  s->y = 0;
  s->direction = direction;
  s->init_position = lots;
  s->init_stop_tick = 0;
  s->trail_stop_tick = 0;
  s->ruleSet = AutotradeRuleSet{};
  s->ruleSet.isQ1 = true;
  // Serialised after isQ1 is set, so the stored text and the rule set in memory say the same.
  const std::string setting = serializeAutotradeRuleSet(s->ruleSet);
  std::snprintf(s->setting_config, sizeof s->setting_config, "%s", setting.c_str());
  s->created_date = static_cast<int32_t>(now);
  // Signed as cash flow: buying is negative, selling positive. Long 2 lots at 3500 with multiplier
  // 10 gives -70000, the same position short gives +70000.
  const double amount = -(static_cast<double>(direction) * lots * price * info.multiplier);
  s->accumulate_quantity = direction * lots;
  s->hold_average_cost_price = s->average_cost_price = s->last_open_trade_price = price;
  s->hold_accumulate_amount = s->accumulate_amount = amount;
  s->hold_begin_time = static_cast<int32_t>(now);

  FutureStrategyLeg& g = s->legs[0];
  initStrategyLeg(&g);
  g.id = 0;
  g.strategy_id = id;
  g.sequence = 1;
  // Copied from the strategy's fields, where a null user or account has already become an empty
  // text.
  std::snprintf(g.user_id, sizeof g.user_id, "%s", s->user_id);
  std::snprintf(g.account_id, sizeof g.account_id, "%s", s->account_id);
  std::snprintf(g.underlying, sizeof g.underlying, "%.*s", static_cast<int>(sizeof g.underlying) - 1, underlying);
  std::snprintf(g.underlying_name, sizeof g.underlying_name, "%s", underlyingName);
  std::snprintf(g.contract, sizeof g.contract, "%s", info.contract);
  std::snprintf(g.contract_name, sizeof g.contract_name, "%s", info.name);
  g.multiplier = info.multiplier;
  g.mintick = info.minTick;
  g.autotrade_id = 0;
  g.is_real_trade = true;
  g.status = 0;
  // Stays 1 for a short position too: the side is held by the strategy's direction and by the sign
  // of the quantity, so 3 lots short give -3 below.
  g.direction = 1;
  g.num = 1;
  g.ruleSet = AutotradeRuleSet{};
  g.accumulate_quantity = direction * lots;
  g.hold_average_cost_price = g.average_cost_price = g.last_open_trade_price = price;
  g.hold_accumulate_amount = g.accumulate_amount = amount;
  g.hold_begin_time = static_cast<int32_t>(now);
  s->leg_count = 1;
  s->is_multi_leg = 0;
  return s;
}
