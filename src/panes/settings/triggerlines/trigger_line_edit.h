#pragma once
// The edits of the trigger-line configuration pane on its copy of a line, as values: the buy/sell
// choice (which keeps the line a touch or a resting line), the typed time of a timed trigger, the
// proxy strategy and leg choices, the menu texts and the time-zone note. No window here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/strategy_trigger_line.h"
#include "shared/strategy_model/future_strategy.h"

namespace panes::settings {

// Buy shows for the actions 1 and 3, sell for 2 and 4.
bool triggerLineShowsBuy(int32_t action);
bool triggerLineShowsSell(int32_t action);
// The line buys (or sells) on touch, a resting line keeps resting (1 ↔ 2, 3 ↔ 4); false, with the line
// unchanged, when it already shows that side.
bool chooseTriggerLineSide(StrategyTriggerLine& line, bool buy);

// "HH:MM", or one number hhmm: hours × 100 + minutes; nothing for hours outside 0..23 or minutes
// outside 0..59 or a text that holds no number.
std::optional<int32_t> parseTriggerTime(const char* text);

// A GBK text cut below 128 bytes without splitting a double-byte character.
std::string cutMenuText(const std::string& gbk);
// The note under the timed trigger (UTF-8): UTC+0 for exchange kind 7, else Beijing time.
std::string triggerTimeNote(int32_t exchangeKind);

// The proxy strategies the menu offers: the list without the line's own strategy, at most 50.
std::vector<std::shared_ptr<FutureStrategy>> proxyStrategyChoices(const std::vector<FutureStrategy>& strategies,
                                                                  int64_t ownId);
// "%d-%s" of the strategy's sequence and name (GBK, cut below 128 bytes).
std::string proxyStrategyText(const FutureStrategy& s);
// "%d-%s-%s" of the leg's sequence, contract name and contract (GBK, cut below 128 bytes).
std::string proxyLegText(const FutureStrategyLeg& leg);
// The legs in use of a strategy (at most 50).
int proxyLegCount(const FutureStrategy& s);

// The proxy strategy / leg named on the line: none clears the leg as well; a strategy clears the leg.
void setProxyStrategy(StrategyTriggerLine& line, const FutureStrategy* strategy);
void setProxyLeg(StrategyTriggerLine& line, const FutureStrategyLeg* leg);

}  // namespace panes::settings
