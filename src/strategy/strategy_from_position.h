#pragma once
// A one-leg strategy around a position the account already holds.

#include <cstdint>

struct ContractTradeInfo;
struct FutureStrategy;

// Fills `target` (reset first) or, when it is null, a new heap record the caller owns: the strategy
// `id` of the user and account holding `lots` of the contract in `direction` (+1 long, -1 short) at
// the average `price`, running (status 1) and closed once flat. Leg 0 carries the position with id 0
// (the caller gives it its id). `now` is the local wall-clock epoch second.
FutureStrategy* makeStrategyFromPosition(const char* userId, const char* accountId, int64_t id,
                                         const ContractTradeInfo& info, int direction, int lots, double price,
                                         FutureStrategy* target, int64_t now);

class FutureStrategyTools;

// Builds and enters a running one-leg strategy around a position of the account: its id and its leg's
// id from the sequences, the map, the expiry check and the market-data routes, its multi-leg contract,
// the strategy insert, update and leg insert written; with `publish` its market data is subscribed and
// the whole strategy goes to the front end. Null without contract information, without lots or with
// a full pool (the reason in the engine's last error).
FutureStrategy* createStrategyFromPosition(FutureStrategyTools& tools, const char* userId, const char* accountId,
                                           const ContractTradeInfo* info, int direction, int lots, double price,
                                           bool publish);
