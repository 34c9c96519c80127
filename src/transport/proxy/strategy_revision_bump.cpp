// The revision a checked strategy command carries when it goes out, and the local revision raise
// after its answer.

#include "transport/proxy/strategy_revision_bump.h"

#include <algorithm>

#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace proxy_detail {

namespace {

// The codes whose revision check is the strategy's, and those whose is the trigger line's.
bool checksStrategy(int c) {
  return (c >= 430 && c <= 437) || (c >= 450 && c <= 460) || (c >= 610 && c <= 613) || c == 616 || c == 617 ||
         c == 619;
}
bool checksTriggerLine(int c) { return c >= 511 && c <= 513; }

}  // namespace

void takeRevisionAtSend(StrategyCommandRecord& r) {
  if (r.checkRevision == 0) return;
  if (checksStrategy(r.code)) {
    if (const std::shared_ptr<FutureStrategy> held = getClientFutureStrategy(r.strategyId))
      r.expectedRevision = std::max(r.expectedRevision, held->revision);
  } else if (checksTriggerLine(r.code)) {
    withClientTriggerLine(r.triggerLineId, [&](TriggerOrder& l) { r.expectedRevision = std::max(r.expectedRevision, l.revision); });
  }
}

StrategyCommandEcho echoOf(const StrategyCommandRecord& r) {
  return {static_cast<uint16_t>(r.code), r.strategyId, r.triggerLineId, r.expectedRevision, r.checkRevision};
}

void bumpLocalRevision(const StrategyCommandEcho& e) {
  if (e.checkRevision == 0) return;
  if (checksStrategy(e.code)) {
    bumpClientStrategyRevision(e.strategyId, e.expectedRevision);
  } else if (checksTriggerLine(e.code)) {
    withClientTriggerLine(e.triggerLineId, [&](TriggerOrder& l) {
      if (l.revision == e.expectedRevision) ++l.revision;
    });
  }
}

}  // namespace proxy_detail
