#pragma once
// The multi-leg and strategy-settings commands of the strategy engine. Commands 616 to 619 (a leg of
// a multi-leg contract set, its lots or price basis changed, its automatic name asked for) come to
// the engine straight from the worker's command table; the strategy commands 610 to 615 (legs of a
// strategy added, replaced, removed or re-weighted, a contract turned into a combination, a
// combination renamed) and the settings commands (label position, names, stops and rule set, trade
// locks, stock-option combination state, conversion to a multi-leg strategy) are handlers of the
// strategy command dispatcher, which found the strategy before. Results are exactly "ok" or the
// refusal the user sees (UTF-8). Run-loop thread of the worker.

#include <string>
#include <vector>

struct ContractTradeInfo;
struct FutureStrategy;
struct QKCommand;
class FutureStrategyTools;

// 616, 617, 618 and 619; false for any other code. 616, 617 and 619 answer the 1,048-byte contract
// record in `body`, 618 the 128-byte name; a stale revision gives "version_conflict".
bool handleMultilegContractCommand(FutureStrategyTools& tools, const QKCommand& command, std::string& result,
                                   std::string& body);

// "strategy_multileg_add_leg", "strategy_multileg_update_leg", "strategy_multileg_remove_leg",
// "strategy_multileg_update_leg_num", "multi_contract_convert_to_multileg" and
// "multi_contract_update_name"; false for any other name. `blob` holds the leg of the first two.
bool runMultilegStrategyCommand(FutureStrategyTools& tools, const std::vector<std::string>& tokens,
                                FutureStrategy* strategy, const unsigned char* blob, int blobLength, std::string* body,
                                std::string& result);

// "strategy_update_xy", "strategy_update_name", "strategy_update_trailstop",
// "strategy_update_trailstop_and_setting", "strategy_update_trade_lock",
// "strategy_update_leg_trade_lock", "strategy_combo_combo", "strategy_combo_uncombo",
// "strategy_clear_combo_info" and "strategy_convert_to_multileg"; false for any other name.
bool runStrategySettingsCommand(FutureStrategyTools& tools, const std::vector<std::string>& tokens,
                                FutureStrategy* strategy, ContractTradeInfo* info, std::string& result);
