#pragma once
// Stock-option combinations of strategies: the declared combinations (stock_option_strategy_comb),
// the combine and split requests with the broker's answers (stock_option_strategy_ctp_comb_action)
// and the combination type and volume on the strategy row. Every operation takes the data-access
// lock; all but queryFutureStrategyCombList raise CppSQLite3Exception.

#include "shared/strategy_model/future_strategy.h"

#include <cstdint>

class ProgramDatabase;
struct QKCombAction;

// Reads the strategy's open (status 0) combinations in creation order into `records` (at most 32)
// and returns the number filled, also left in `count`. Errors are logged with "strategy=<id> <msg>".
int queryFutureStrategyCombList(ProgramDatabase& pdb, const char* userId, const char* accountId,
                                const char* strategyIdText, StrategyCombRecord* records, int* count);

// The strategy's open combinations into its own records (combs, combCount), as the strategy loads do.
inline int loadStrategyCombs(ProgramDatabase& pdb, const char* userId, const char* accountId,
                             const char* strategyIdText, FutureStrategy& strategy) {
    int count = 0;
    queryFutureStrategyCombList(pdb, userId, accountId, strategyIdText, strategy.combs, &count);
    strategy.combCount = count;
    return count;
}

int insertStrategyComb(ProgramDatabase& pdb, const StrategyCombRecord& record);
int updateStrategyComb(ProgramDatabase& pdb, const StrategyCombRecord& record);
int deleteStrategyComb(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* strategyIdText,
                       const char* combIdText);
int updateStrategyCombInfo(ProgramDatabase& pdb, const FutureStrategy& strategy);
// One new row for the action under a new unique id; -1 when the action is absent.
int saveCombAction(ProgramDatabase& pdb, const QKCombAction* action, const char* userId, const char* accountId,
                   const char* strategyIdText);
