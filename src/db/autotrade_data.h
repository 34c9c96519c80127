#pragma once
// Auto-trades in the program database (future_autotrade): the row reader, loads, inserts, updates and
// deletes, and the closed strategies of an auto-trade.
//
// Every public operation takes the data-access lock; readAutotradeRow and updateAutoTradeResultBody
// run under the caller's. Every write is scoped by the auto-trade's user, account and id.
// updateAutoTradeResult and addAutotrade log their failures; the others raise CppSQLite3Exception.

#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/strategy_model/future_strategy.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ProgramDatabase;
struct sqlite3_stmt;

using AutoTradePtr = std::unique_ptr<tillerbay::ZRAutoTrade>;

// The object of the row's kind filled from the row, or null when the kind has no class.
AutoTradePtr readAutotradeRow(sqlite3_stmt* row);

// Appends the auto-trades of that user, account and status, newest id first (kinds without a class
// are skipped).
void loadAutotradesByStatus(ProgramDatabase& pdb, const char* userId, const char* accountId, int32_t status,
                            std::vector<AutoTradePtr>& out);
// Whose auto-trades an account's are: those of an account row of the user's, or (a simulated account,
// which has no row) the user's own rows of that account id.
enum class AutoTradeOwnership { AccountRow, UserRows };

// The account's auto-trades that are not archived, by contract code in row order. "PAPERCTP" (the
// local simulated account), and any account named with UserRows, selects the user's own rows of it;
// any other account must be one of the user's trading accounts, else the map is empty.
std::map<std::string, std::vector<AutoTradePtr>> loadAutotrades(
    ProgramDatabase& pdb, const char* userId, const char* accountId,
    AutoTradeOwnership ownership = AutoTradeOwnership::AccountRow);
// The auto-trade with that id of that user and account, or null.
AutoTradePtr loadAutotrade(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id);

// 0 done, -1 when the statement cannot be prepared or its step fails (logged).
int updateAutoTradeResult(ProgramDatabase& pdb, const tillerbay::ZRAutoTrade& autoTrade);
int updateAutoTradeResultBody(ProgramDatabase& pdb, const tillerbay::ZRAutoTrade& autoTrade);
int updateAutotradeStatus(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id,
                          int32_t enabled, int32_t canOpen, int32_t archived);
int setAutotradeStatus(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id, int32_t status);
int updateAutotradeDebugFlag(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id,
                             int32_t flag);
int updateAutotradeSettings(ProgramDatabase& pdb, const tillerbay::ZRAutoTrade& autoTrade);
int updateAutotradeDefaultStrategySetting(ProgramDatabase& pdb, const char* userId, const char* accountId,
                                          int64_t id, const char* text);
int deleteAutotradeWithStrategies(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id);
int deleteAutotradeRow(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id);
// Sets the object's sequence to the low 32 bits of its id and inserts its row in one transaction.
int addAutotrade(ProgramDatabase& pdb, tillerbay::ZRAutoTrade& autoTrade);
void loadClosedStrategiesOfAutotrade(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t id,
                                     std::vector<std::shared_ptr<FutureStrategy>>& out);
