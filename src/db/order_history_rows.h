#pragma once
// Rows of the leg-order and batch-order history as the worker reads them back: the leg-order history
// of a strategy (command 414), the leg orders still open after a restart, and the batch-order rows
// sent to the front end (event 411, whose record layout is fixed).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class ProgramDatabase;
struct sqlite3_stmt;

// One row of future_strategy_leg_order; names in the system code page, memo as stored (UTF-8).
struct StrategyLegOrderRow {
    int64_t id = 0;
    std::string user_id, account_id;
    int64_t strategy_id = 0, leg_id = 0, batch_id = 0, autotrade_id = 0, trigerline_id = 0;
    std::string underlying, underlying_name, contract, contract_name;
    int32_t is_real_trade = 0, type = 0, status = 0, direction = 0, action = 0;
    double price = 0;
    int32_t time_condition = 0, origin_volume = 0, trade_volume = 0;
    double trade_price = 0;
    std::string memo;
    int32_t accumulate_quantity = 0;
    double accumulate_amount = 0, accumulate_commission = 0, last_open_trade_price = 0;
    int32_t retry_count = 0;
    int64_t created_date = 0;
};

// A leg order that was sent and is not fully traded.
struct OpenLegOrderRow {
    int64_t id = 0, strategy_id = 0, leg_id = 0, batch_id = 0;
    char contract[32] = {};
    int32_t direction = 0, action = 0, origin_volume = 0, trade_volume = 0;
    char order_ref[64] = {};
    char order_sys_id[33] = {};
};

// The 1,288-byte batch-order record of event 411 (little-endian, texts zero-terminated).
struct StrategyBatchOrderRow {
    char id[33];
    char user_id[33];
    char account_id[33];
    char pad0_[5];
    int64_t strategy_id;
    int64_t leg_id;
    int64_t trigerline_id;
    int64_t autotrade_id;
    int64_t batch_id;
    char underlying[33];
    char underlying_name[33];  // system code page
    char contract[33];
    char contract_name[33];    // system code page
    int32_t is_real_trade;
    int32_t type;
    int32_t status;
    int32_t direction;
    char comb_offset_flag[36];
    int32_t time_condition;
    int32_t origin_volume;
    int32_t trade_volume;
    char pad1_[4];
    double origin_price;
    double trade_price;
    double amount;
    char memo[512];
    int32_t accumulate_quantity;
    char pad2_[4];
    double accumulate_amount;
    double accumulate_commission;
    double last_open_trade_price;
    char order_ref[33];
    char order_sys_id[33];
    char order_status[33];
    char pad3_[1];
    int32_t error_id;
    char error_msg[256];
    int64_t created_date;
    int64_t reserved;
};
static_assert(sizeof(StrategyBatchOrderRow) == 1288);
static_assert(std::is_trivially_copyable_v<StrategyBatchOrderRow>);
static_assert(offsetof(StrategyBatchOrderRow, strategy_id) == 104);
static_assert(offsetof(StrategyBatchOrderRow, underlying) == 144);
static_assert(offsetof(StrategyBatchOrderRow, is_real_trade) == 276);
static_assert(offsetof(StrategyBatchOrderRow, comb_offset_flag) == 292);
static_assert(offsetof(StrategyBatchOrderRow, time_condition) == 328);
static_assert(offsetof(StrategyBatchOrderRow, origin_price) == 344);
static_assert(offsetof(StrategyBatchOrderRow, memo) == 368);
static_assert(offsetof(StrategyBatchOrderRow, accumulate_quantity) == 880);
static_assert(offsetof(StrategyBatchOrderRow, accumulate_amount) == 888);
static_assert(offsetof(StrategyBatchOrderRow, order_ref) == 912);
static_assert(offsetof(StrategyBatchOrderRow, error_id) == 1012);
static_assert(offsetof(StrategyBatchOrderRow, error_msg) == 1016);
static_assert(offsetof(StrategyBatchOrderRow, created_date) == 1272);

// Row readers (no lock).
std::unique_ptr<StrategyLegOrderRow> readLegOrderRow(sqlite3_stmt* row);
void readBatchOrderRow(sqlite3_stmt* row, StrategyBatchOrderRow& out);

// The strategy's leg orders with trade_volume above 0, in creation order. Raised.
std::vector<std::unique_ptr<StrategyLegOrderRow>> loadTradedLegOrders(ProgramDatabase& pdb, const char* userId,
                                                                       const char* accountId, int64_t strategyId);
// The account's leg orders with a reference, not fully traded, created at or after `since` (epoch
// seconds), as the offline trade claim reads them; empty on failure.
std::vector<OpenLegOrderRow> loadOpenLegOrdersForClaim(ProgramDatabase& pdb, const char* userId,
                                                       const char* accountId, int64_t since);
// The strategy's batch-order rows whose amount is not 0, in creation order. Raised.
std::vector<StrategyBatchOrderRow> loadBatchOrderRows(ProgramDatabase& pdb, const char* userId,
                                                      const char* accountId, int64_t strategyId);
