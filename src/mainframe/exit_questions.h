#pragma once
// The questions the main frame asks before the program closes: whether to leave auto-trades that hold
// positions, and copy trading that is running. Each text lists at most 8 strategies and says how many
// more there are; none is asked when nothing qualifies. Texts are UTF-16. Plain functions.

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FutureStrategy;

using ClientStrategyList = std::vector<std::shared_ptr<const FutureStrategy>>;

// Auto-trades (non-zero auto-trade id) with a non-zero accumulated quantity, not closed (3 or 4).
std::optional<std::u16string> autoTradeExitQuestion(const ClientStrategyList& strategies);
// Copy-trading strategies (non-zero follow group), not closed.
std::optional<std::u16string> copyTradingExitQuestion(const ClientStrategyList& strategies);
