#pragma once
// The auto-trade commands of the strategy command channel, carried out by the worker's auto-trade
// manager: switch on and off, allow opening, debug, delete, open and close by hand (tokenised, from
// the dispatcher), and the basic, type-specific and spread-tier options and the spread quick create
// (their records straight from the intake). Results: "ok" or the refusal the user sees.

#include <string>

#include "strategy/strategy_command_context.h"

struct QKCommand;

// The dispatcher's handlers of the names beginning with "autotrade_"; false for another name.
bool runAutoTradeCommand(StrategyCommandContext& context, std::string& result);
// Codes 736 to 739; false for another code.
bool handleAutoTradeRecordCommand(FutureStrategyTools& tools, const QKCommand& command, std::string& result,
                                  std::string& body);
