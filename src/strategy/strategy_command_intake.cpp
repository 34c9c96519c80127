#include "strategy/strategy_commands.h"

bool handleStrategyCommandRecord(FutureStrategyTools&, const QKCommand&, std::string&, std::string&) { return false; }

std::string dispatchStrategyCommand(FutureStrategyTools&, const std::vector<std::string>& tokens, std::string*,
                                    const unsigned char*, int) {
  return "invalid command: " + (tokens.empty() ? std::string("?") : tokens[0]) + "\r\n";
}
