#pragma once
// The front end's own step of the optimistic revision check: what a sent strategy command keeps of
// its record until the answer, and the raise of the local copy's revision counter once the back end
// answered anything but 2011 (its counter moved as soon as the check passed, even when the command
// then failed). Shared by the strategy command senders and the combination leg edits.

#include <cstdint>

#include "transport/proxy/strategy_command_record.h"

namespace proxy_detail {

// The back end refuses a command whose expected revision is stale with 2011.
constexpr int32_t kStaleRevision = 2011;

struct StrategyCommandEcho {
  uint16_t code;
  int64_t strategyId;
  int64_t triggerLineId;
  int32_t expectedRevision;
  uint8_t checkRevision;
};

StrategyCommandEcho echoOf(const StrategyCommandRecord& record);

// UI thread: the local strategy's (or trigger line's) counter becomes expected + 1 when it still
// equals the expected one; nothing for a command sent without the check or of a code without one.
void bumpLocalRevision(const StrategyCommandEcho& echo);

}  // namespace proxy_detail
