#pragma once
// What a simulated account's worker follows of the paper CTP beside the orders: its daily
// settlements (the books the counter moved to a new trading day are taken over afresh) and the fresh
// starts of its books (the strategies of the old books lose their lots, working orders and trigger
// lines).
//
// Threading: the counters belong to the run loop (and to the set-up before it runs); the answers of
// the re-queries arrive on the query thread and are kept under `mutex` until the run loop takes them.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shared/records/qk_trade_records.h"

struct QKBalanceUpdate;

struct PaperDayFollow {
  static constexpr int kQueries = 4;  // funds, positions, today's trades, the statement

  uint64_t settlementsSeen = 0;  // the paper CTP's settlements the books were taken over after
  std::string tradingDay;        // the trading day the books are of
  bool inFlight = false;
  uint64_t tradesBooked = 0;     // trades the ledger booked (run loop)
  uint64_t tradesAtQuery = 0;    // ... when the re-queries were sent
  uint64_t failureToldFor = 0;   // the settlement whose failed re-query the user was told of
  uint64_t announced = 0;        // the last settlement the user was told of (one notice per settled day)

  std::mutex mutex;
  int answers = 0;  // guarded by mutex
  bool failed = false;
  std::vector<QKAccountData> funds;
  std::vector<QKPositionData> positions;
  std::vector<QKTradeData> trades;
  std::string statement;
};
