#include "backend/strategy_stamp.h"

#include <algorithm>

#include "shared/strategy_model/future_strategy.h"

void stampStrategyId(FutureStrategy* s, int64_t id) noexcept {
  if (s == nullptr) return;
  s->id = id;
  s->sequence = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id) & 0xffffffffu));
  s->multileg_contract_id = id;
  const int legs = std::clamp<int>(s->leg_count, 0, kStrategyMaxLegs);
  for (int i = 0; i < legs; ++i) s->legs[i].strategy_id = id;
}
