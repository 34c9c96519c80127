#pragma once
// The binding of a contract-bound pane as JSON ({"contract", "strategyId", "legIndex"}) so that the
// pane is bound to the same contract, strategy and leg after a restart. Reading checks every field of
// the stored descriptor against the descriptor's own field sizes and refuses (none) a binding whose
// account is not logged in, belongs to another user or exchange kind, or whose strategy or leg no
// longer matches; it never binds the pane to something else. UI thread.

#include <cstdint>
#include <memory>

#include <json/value.h>

namespace tillerbay {
class ZRContract;
}

namespace ui::docking {

// {} unless the contract is given and has an account id; "legIndex" is -1 for a plain contract. A
// number the contract does not know yet (a tick or multiplier before its table entry exists) is left
// out and reads back as unknown; a plain contract's default leg is not written but made again from
// the contract when read.
Json::Value writeBindingJson(const tillerbay::ZRContract* contract, int64_t strategyId, int32_t legIndex);

// Strict: legs (an integer multiplier, no legs of their own).
bool validateContractJson(const Json::Value& value, bool strict);

// The bound descriptor (the caller's), or null; strategy id 0 and leg index -1 unless a strategy
// binding was read.
std::unique_ptr<tillerbay::ZRContract> readBindingJson(const Json::Value& binding, int64_t& strategyId,
                                                       int32_t& legIndex);

// The contract alone of a binding whose strategy the client does not hold (closed since the binding
// was written, or not brought by the log-in yet), checked as `readBindingJson` checks a binding
// without a strategy; null when the binding names no strategy, the strategy is held, or the contract
// itself is refused. A pane shows it meanwhile and keeps the binding for the strategy.
std::unique_ptr<tillerbay::ZRContract> readBindingContractWithoutStrategy(const Json::Value& binding);

}  // namespace ui::docking
