// The local revision raise after an answered strategy command.

#include "transport/proxy/strategy_revision_bump.h"

#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace proxy_detail {

StrategyCommandEcho echoOf(const StrategyCommandRecord& r) {
  return {static_cast<uint16_t>(r.code), r.strategyId, r.triggerLineId, r.expectedRevision, r.checkRevision};
}

void bumpLocalRevision(const StrategyCommandEcho& e) {
  if (e.checkRevision == 0) return;
  const int c = e.code;
  if ((c >= 430 && c <= 437) || (c >= 450 && c <= 460) || (c >= 610 && c <= 613) || c == 616 || c == 617 || c == 619) {
    bumpClientStrategyRevision(e.strategyId, e.expectedRevision);
  } else if (c >= 511 && c <= 513) {
    withClientTriggerLine(e.triggerLineId, [&](TriggerOrder& l) {
      if (l.revision == e.expectedRevision) ++l.revision;
    });
  }
}

}  // namespace proxy_detail
