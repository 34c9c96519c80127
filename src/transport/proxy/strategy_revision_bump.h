#pragma once
// The front end's own step of the optimistic revision check: the revision a checked command carries,
// taken when it is sent; what a sent strategy command keeps of its record until the answer; and the
// raise of the local copy's revision counter once the back end answered anything but 2011 (its
// counter moved as soon as the check passed, even when the command then failed). Shared by the
// strategy command senders and the combination leg edits.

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

// Any thread, just before a checked command goes out: its expected revision becomes the newest the
// front end knows of the object it edits, its own record's or the client map's (trigger-line
// registry's) copy's. A pane builds the record from the copy it read when the user acted; the
// answers of the front end's own earlier commands and the back end's pushes of the strategy (lots,
// profit, status) may have replaced that copy with a newer revision since, and the back end would
// refuse the command as changed by another client although nothing but this front end touched it.
// An edit by another client that has not reached this front end still leaves the revision behind.
void takeRevisionAtSend(StrategyCommandRecord& record);

// UI thread: the local strategy's (or trigger line's) counter becomes expected + 1 when it still
// equals the expected one; nothing for a command sent without the check or of a code without one.
void bumpLocalRevision(const StrategyCommandEcho& echo);

}  // namespace proxy_detail
