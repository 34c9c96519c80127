#pragma once
// Stored settlement statements (account_settlement_raw) and the daily equity roll-up of an account
// (account_daily_equity). Every operation takes the data-access lock; a failure is traced
// ("[结算单] <operation> 失败: <message>") and leaves the outputs as far as they were filled.

#include <set>
#include <string>
#include <vector>

class ProgramDatabase;

struct DailyEquityRow {
    char trading_day[9] = {};  // YYYYMMDD
    double begin_equity = 0;
    double end_equity = 0;
    double deposit_withdraw = 0;
    double close_profit = 0;
    double position_profit = 0;
    double exercise_profit = 0;
    double delivery_profit = 0;
    double commission = 0;
    double exercise_fee = 0;
    double delivery_fee = 0;
    double premium_received = 0;
    double premium_paid = 0;
    double margin_used = 0;
    double client_equity = 0;
    double market_value_equity = 0;
    double risk_degree = 0;
    double day_pnl = 0;
    unsigned char filled = 0;  // 1 on every row read back
};

inline constexpr int kDailyEquityValueCount = 17;

// The trading days stored for the account (empty set for an empty account id).
void querySettlementDays(ProgramDatabase& pdb, const char* accountId, std::set<std::string>& days);
// Stores (or replaces) the statement of one account and day; nothing for an empty id or day.
void upsertSettlementRaw(ProgramDatabase& pdb, const char* accountId, const char* tradingDay, const char* content);
// The stored statement; empty when absent, for empty arguments and after a failure.
std::string querySettlementRaw(ProgramDatabase& pdb, const char* accountId, const char* tradingDay);
void upsertDailyEquity(ProgramDatabase& pdb, const char* accountId, const DailyEquityRow& row);
// Rows of the account with firstDay <= trading_day <= lastDay (compared as text, empty bounds
// open), in ascending day order.
void queryDailyEquityRange(ProgramDatabase& pdb, const char* accountId, const char* firstDay, const char* lastDay,
                           std::vector<DailyEquityRow>& rows);
