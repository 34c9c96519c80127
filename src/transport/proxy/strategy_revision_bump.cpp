// What a sent strategy command keeps of its record, and the local revision raise after its answer.

#include "transport/proxy/strategy_revision_bump.h"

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
