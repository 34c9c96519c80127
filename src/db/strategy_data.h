#pragma once
// Strategies and their legs in the program database (future_strategy, future_strategy_leg): row
// readers, loads, the insert, the updates and the deletes.
//
// Every public operation takes the data-access lock of ProgramDatabase, except the row readers and
// the *Body forms, which run under a lock their caller holds. Failure styles: "raised" operations
// let CppSQLite3Exception through; "logged" ones report "[DB异常] <name>: <message>" and return
// their failure value. Texts in the records are in the system code page; the columns named in each
// operation are converted to and from UTF-8.

#include "shared/strategy_model/future_strategy.h"

#include <cstdint>
#include <memory>
#include <vector>

class ProgramDatabase;
struct sqlite3_stmt;

// ---- readers and loads --------------------------------------------------------------------------

// Builds a strategy from the current row of a "select *" on future_strategy (no lock). A setting
// text that does not parse is logged and the strategy is kept with the rules read up to the fault,
// so one corrupt text never hides the other strategies of an account.
std::unique_ptr<FutureStrategy> readStrategyRow(sqlite3_stmt* row);
// Builds a leg from the current row of a "select *" on future_strategy_leg (no lock).
std::unique_ptr<FutureStrategyLeg> readStrategyLegRow(sqlite3_stmt* row);

// The live (not deleted) strategy of that user, account and id, without legs; null when absent or
// when the statement cannot be prepared or stepped.
std::unique_ptr<FutureStrategy> loadStrategy(ProgramDatabase& pdb, const char* userId, const char* accountId,
                                             int64_t strategyId);
// The strategy's legs ordered by sequence; the legs read before a failing step.
std::vector<std::unique_ptr<FutureStrategyLeg>> loadStrategyLegs(ProgramDatabase& pdb, const char* userId,
                                                                 const char* accountId, int64_t strategyId);
// Status group 1: statuses 2, 3, 4; group 2: 5 to 10; any other: status 1. Live strategies of the
// account, highest sequence first, each with its first four legs and its open combinations.
void loadStrategiesByStatus(ProgramDatabase& pdb, const char* userId, const char* accountId, int statusGroup,
                            std::vector<std::shared_ptr<FutureStrategy>>& out);
// Closed (status 3) strategies with final_close_time in [first, last] and above 0, latest first,
// deleted ones included; only id, user, account, sequence, name, final result and close time filled.
void loadClosedStrategiesInRange(ProgramDatabase& pdb, const char* userId, const char* accountId, int32_t first,
                                 int32_t last, std::vector<std::shared_ptr<FutureStrategy>>& out);

// ---- writes ---------------------------------------------------------------------------------------

// A new strategy row and its leg rows (no transaction). 0, or -1 after a logged failure.
int insertStrategy(ProgramDatabase& pdb, const FutureStrategy& strategy);

// What the status writes below need of a strategy: its row key and the three fields they write.
struct StrategyStatusFields {
    char user_id[33] = {};
    char account_id[33] = {};
    int64_t id = 0;
    int32_t status = 0;
    int32_t direction = 0;
    int32_t final_close_time = 0;
};
StrategyStatusFields strategyStatusFields(const FutureStrategy& strategy) noexcept;

// Raised; each returns the rows changed. The row is the strategy's user_id, account_id and id. The
// status writes change no row that already holds their values (and return 0 for it).
int updateStrategyStatus(ProgramDatabase& pdb, const FutureStrategy& strategy);
int setStrategyStatusAndCloseTime(ProgramDatabase& pdb, const FutureStrategy& strategy);
int updateStrategyStatusDirection(ProgramDatabase& pdb, const FutureStrategy& strategy);
int updateStrategyStatus(ProgramDatabase& pdb, const StrategyStatusFields& strategy);
int setStrategyStatusAndCloseTime(ProgramDatabase& pdb, const StrategyStatusFields& strategy);
int updateStrategyStatusDirection(ProgramDatabase& pdb, const StrategyStatusFields& strategy);
int updateStrategyTrailStopSettings(ProgramDatabase& pdb, const FutureStrategy& strategy);
int updateStrategySettingConfig(ProgramDatabase& pdb, const FutureStrategy& strategy, const char* settingText);
int updateStrategyMultileg(ProgramDatabase& pdb, const FutureStrategy& strategy);
int updateStrategyMultilegClass(ProgramDatabase& pdb, const FutureStrategy& strategy, int32_t contractClass);
int updateStrategyXY(ProgramDatabase& pdb, const FutureStrategy& strategy, int32_t x, double y);
int updateStrategyTradeLock(ProgramDatabase& pdb, const FutureStrategy& strategy);
int forceCloseStrategyById(ProgramDatabase& pdb, const char* userId, const char* accountId, const char* strategyIdText);
int markStrategyDeleted(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t strategyId);
// Deletes the strategy's trades, orders, leg orders, batch orders, trigger lines, legs and last its
// row; returns the rows changed by the last delete.
int deleteStrategyHistory(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t strategyId);

// future_strategy has no columns for the action link (it lives on the trigger lines), so nothing is
// stored; returns 0.
int updateStrategyActionLink(ProgramDatabase& pdb, const FutureStrategy& strategy);

// Logged: changed rows, -1 when the statement cannot be prepared or its step fails.
int updateStrategyName(ProgramDatabase& pdb, const FutureStrategy& strategy);
int updateStrategyTrailStopPrice(ProgramDatabase& pdb, const FutureStrategy& strategy, int32_t trailStopTick,
                                 double initStopPrice, double trailStopPrice, double highest, double lowest);

// The strategy's full state row. Logged: 0 on success, -1 when not prepared or after a failed step.
// The body runs under the caller's lock (the strategy-order transaction).
int updateStrategyActualPrice(ProgramDatabase& pdb, const FutureStrategy& strategy);
int updateStrategyActualPriceBody(ProgramDatabase& pdb, const FutureStrategy& strategy);
