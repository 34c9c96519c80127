/*
 * Flattens a strategy into the fixed-size add payload, field by field, so that the wire layout
 * does not depend on the layout of the model struct.
 */
#include "transport/proxy/strategy_add_payload.h"

#include <algorithm>
#include <cstring>

#include "shared/records/wire_records.h"
#include "shared/strategy_model/future_strategy.h"

void fillStrategyAddPayload(StrategyAddPayload& p, const FutureStrategy& s) {
  // Clears the pad fields and the unused leg slots too, so no leftover memory goes out with the
  // payload.
  std::memset(&p, 0, sizeof p);
  copyFixedText(p.userId, s.user_id);
  copyFixedText(p.accountId, s.account_id);
  copyFixedText(p.strategyName, s.strategy_name);
  copyFixedText(p.strategySubName, s.strategy_sub_name);
  p.autotradeId = s.autotrade_id;
  p.strategyType = s.strategy_type;
  copyFixedText(p.underlying, s.underlying);
  copyFixedText(p.underlyingName, s.underlying_name);
  p.isMultiLeg = s.is_multi_leg;
  p.initPosition = s.init_position;
  p.status = s.status;
  p.direction = s.direction;
  p.initStopTick = s.init_stop_tick;
  p.trailStopTick = s.trail_stop_tick;
  p.x = s.x;
  p.y = s.y;
  p.settingsFlag1 = s.ruleSet.isR1 ? 1 : 0;
  p.settingsNumber = s.ruleSet.r1;
  p.settingsFlag2 = s.ruleSet.isR2 ? 1 : 0;
  p.settingsFlag3 = s.ruleSet.isA0 ? 1 : 0;
  // Bounds the loop below as well as the sent count: a leg_count of 6 sends legs 0 to 3, and -1
  // sends none.
  p.legCount = std::clamp(s.leg_count, 0, 4);
  for (int i = 0; i < p.legCount; ++i) {
    const FutureStrategyLeg& l = s.legs[i];
    StrategyAddLeg& w = p.legs[i];
    w.sequence = l.sequence;
    copyFixedText(w.underlying, l.underlying);
    copyFixedText(w.underlyingName, l.underlying_name);
    copyFixedText(w.contract, l.contract);
    copyFixedText(w.contractName, l.contract_name);
    copyFixedText(w.exchange, l.exchange);
    w.multiplier = l.multiplier;
    w.mintick = l.mintick;
    w.status = l.status;
    w.direction = l.direction;
    w.num = l.num;
    w.priceMode = l.price_mode;
  }
}
