/*
 * Builds the fixed-size wire records from the model objects. Each function clears its output
 * before filling it, so reserved fields and unset arguments go out as zero, and senders need to
 * set just the fields their command uses.
 */
#include "transport/proxy/strategy_command_record.h"

#include <cstring>

#include "backend/multileg_leg_wire.h"
#include "contract/zr_contract.h"
#include "shared/records/wire_records.h"
#include "shared/strategy_model/future_strategy_leg.h"

StrategyCommandRecord makeStrategyCommandRecord(uint16_t code) {
  StrategyCommandRecord r;
  std::memset(&r, 0, sizeof r);
  r.header = 24;
  r.code = code;
  return r;
}

void toStrategyLegWire(const FutureStrategyLeg& l, StrategyLegWire& w) {
  std::memset(&w, 0, sizeof w);
  w.sequence = l.sequence;
  w.legId = l.id;
  w.strategyId = l.strategy_id;
  w.autotradeId = l.autotrade_id;
  w.reserved = l.reserved0_;
  w.status = l.status;
  w.direction = l.direction;
  w.num = l.num;
  w.priceMode = l.price_mode;
  w.multiplier = l.multiplier;
  w.minTick = l.mintick;
  copyFixedText(w.userId, l.user_id);
  copyFixedText(w.accountId, l.account_id);
  copyFixedText(w.underlying, l.underlying);
  copyFixedText(w.underlyingName, l.underlying_name);
  copyFixedText(w.contract, l.contract);
  copyFixedText(w.contractName, l.contract_name);
  copyFixedText(w.exchange, l.exchange);
  copyFixedText(w.memo, l.memo);
}

bool toMultilegContractWire(const tillerbay::ZRContract& c, MultilegContractWire& w, bool withGuid) {
  // Tested before the memset, so a refused descriptor leaves w untouched. Null entries count
  // towards this limit.
  if (c.legList.size() > static_cast<std::size_t>(kMaxCommandLegs)) return false;
  std::memset(&w, 0, sizeof w);
  w.contractClass = c.multilegContractClass;
  // Without withGuid the field stays zero.
  if (withGuid) copyFixedText(w.guid, c.GUID);
  copyFixedText(w.userId, c.userId);
  copyFixedText(w.accountId, c.accountId);
  copyFixedText(w.longName, c.longName);
  copyFixedText(w.underlying, c.underlying);
  copyFixedText(w.underlyingName, c.underlyingName);
  copyFixedText(w.exchange, c.exchange);
  copyFixedText(w.exchangeName, c.exchangeName);
  // Null legs are skipped and the rest packed together: {A, null, B} fills legs[0] and legs[1] and
  // ends with legCount 2, which the memset started at 0.
  for (const auto& leg : c.legList)
    if (leg) copyMultilegLegToWire(*leg, w.legs[w.legCount++]);
  return true;
}
