#pragma once
// What the strategy command dispatcher hands its handlers: the tokens with the values the prelude
// derived from them and the objects it found.

#include <cstdint>
#include <string>
#include <vector>

#include "strategy/future_strategy_tools.h"

struct StrategyCommandContext {
  FutureStrategyTools& tools;
  const std::vector<std::string>& tokens;
  std::string* body;
  const unsigned char* blob;
  int blobLength;
  std::string userId, accountId, contract;
  int64_t strategyId = 0, lineId = 0;
  ContractTradeInfo* info = nullptr;
  FutureStrategy* strategy = nullptr;
  StrategyTriggerLine* line = nullptr;
  std::string addRefusal;  // why "trigerline_add" made no line
};

// "trigerline_add", prelude part: builds the new line from the command's blob into the pool.
void buildAddedTriggerLine(StrategyCommandContext& context);
// The four trigger-line commands.
std::string runTriggerLineCommand(StrategyCommandContext& context);
