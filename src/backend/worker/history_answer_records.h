#pragma once
// Records of the history and list answers that the database-query thread pushes into an account
// worker's event ring: a traded leg order of a strategy (event 330) and the chunking of a list of
// records into 1,024-byte chunk records (events 410 and 411).

#include <cstddef>
#include <cstdint>
#include <type_traits>

class AccountWorker;
struct StrategyLegOrderRow;

#pragma pack(push, 1)
// One row of future_strategy_leg_order as the front end keeps it.
struct StrategyHistoryLegOrder {
  int64_t id;
  char user_id[33];
  char account_id[39];
  int64_t strategy_id, leg_id, batch_id, autotrade_id, trigerline_id;
  char underlying[33], underlying_name[33], contract[33], contract_name[33];
  int32_t is_real_trade, type, status, direction, action;
  double price;
  int32_t time_condition, origin_volume, trade_volume;
  unsigned char pad292[4];
  double trade_price;
  char memo[132];
  int32_t accumulate_quantity;
  double accumulate_amount, accumulate_commission, last_open_trade_price;
  int32_t retry_count;
  unsigned char pad468[4];
  int64_t created_date;
};

// Event 330: one history row with the first and last flags of its answer.
struct LegOrderHistoryRecord {
  StrategyHistoryLegOrder order;
  uint8_t first, last;
  unsigned char reserved[30];
};
#pragma pack(pop)
static_assert(sizeof(StrategyHistoryLegOrder) == 480);
static_assert(offsetof(StrategyHistoryLegOrder, strategy_id) == 80 && offsetof(StrategyHistoryLegOrder, underlying) == 120);
static_assert(offsetof(StrategyHistoryLegOrder, is_real_trade) == 252 && offsetof(StrategyHistoryLegOrder, price) == 272);
static_assert(offsetof(StrategyHistoryLegOrder, trade_price) == 296 && offsetof(StrategyHistoryLegOrder, memo) == 304);
static_assert(offsetof(StrategyHistoryLegOrder, accumulate_quantity) == 436);
static_assert(offsetof(StrategyHistoryLegOrder, retry_count) == 464 && offsetof(StrategyHistoryLegOrder, created_date) == 472);
static_assert(sizeof(LegOrderHistoryRecord) == 512);
static_assert(std::is_trivially_copyable_v<LegOrderHistoryRecord>);

// Copies a stored row into its front-end form (texts cut to their fields).
void fillHistoryLegOrder(StrategyHistoryLegOrder& out, const StrategyLegOrderRow& row);

// Pushes `total` bytes as 992-byte pieces of chunk records of one event code (key, record size and
// broadcast flag as given); nothing to send is one chunk with count 0 and the last flag. False when
// a chunk did not enter the ring.
bool pushChunkedAnswer(AccountWorker& worker, int32_t code, int64_t key, int32_t recordSize, const void* bytes,
                       std::size_t total, bool broadcast = false);
