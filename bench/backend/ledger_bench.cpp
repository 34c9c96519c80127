// Trades booked per second into an account ledger that holds 1,000 open lots (100 contracts, ten
// lots each): every iteration books one open and one close of the same size on the next contract, so
// the number of lots stays put.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_ledger.h"
#include "shared/records/wire_records.h"
#include "broker/account_contract_tables.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_trade_records.h"

namespace {

void BM_LedgerBookTradeWith1000Lots(benchmark::State& state) {
  constexpr int kContracts = 100, kLotsEach = 10;
  const char* accountId = "BENCH_LEDGER";
  auto* table = new FIX_STRING_OBJECT_POOL_MAP(kContracts + 8);
  // The table goes in under the same account id that bindAccount gets below, and it is filled
  // after that through the pointer kept here.
  storeAccountContractTable(accountId, table);
  std::vector<std::string> codes;
  std::vector<ContractTradeInfo*> infos;
  // Codes run from c0000 to c0099. Each record's pointer is kept in infos at the same index as its
  // code, so the timed loop hands bookTrade the record without a table lookup.
  for (int i = 0; i < kContracts; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "c%04d", i);
    codes.emplace_back(code);
    ContractTradeInfo* c = table->findOrAcquire(code);
    copyFixedText(c->contract, sizeof c->contract, code);
    // Even contracts go to SHFE and odd ones to DCE, so the ledger holds lots of both exchanges.
    copyFixedText(c->exchange, sizeof c->exchange, i % 2 ? "DCE" : "SHFE");
    copyFixedText(c->product, sizeof c->product, code);
    c->multiplier = 10;
    c->longMarginRatio = c->shortMarginRatio = 0.1;
    c->openRatioByVolume = 2;
    c->closeRatioByVolume = 2;
    infos.push_back(c);
  }
  auto account = std::make_unique<CTPAccount>();
  copyFixedText(account->id, accountId);
  AccountLedger& ledger = *account->ledger();
  ledger.bindAccount(accountId);
  QKTradeData t{};
  t.Volume = 1;
  for (int i = 0; i < kContracts; ++i) {
    copyFixedText(t.InstrumentID, sizeof t.InstrumentID, codes[i].c_str());
    t.direction = 0;
    t.offsetFlag = 0;
    for (int l = 0; l < kLotsEach; ++l) {
      // The ten lots of a contract open at 1000 to 1009, one trade of volume 1 each, so no two
      // share a price.
      t.Price = 1000 + l;
      ledger.bookTrade(t, infos[i], nullptr, nullptr);
    }
  }
  int next = 0;
  for (auto _ : state) {
    // Walks the contracts in turn and wraps: iteration 99 books c0099, iteration 100 is back at
    // c0000.
    const int i = next++ % kContracts;
    copyFixedText(t.InstrumentID, sizeof t.InstrumentID, codes[i].c_str());
    t.direction = 0;
    t.offsetFlag = 0;
    t.Price = 1005;
    ledger.bookTrade(t, infos[i], nullptr, nullptr);
    // Direction and offset flip together: 0 and 0 opened the lot above, 1 and 1 close one. Without
    // the close the book would grow by a lot per iteration and the cost would depend on the run's
    // length.
    t.direction = 1;
    t.offsetFlag = 1;
    t.Price = 1010;
    ledger.bookTrade(t, infos[i], nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  // Read from the first contract and scaled by 100: its ten lots give 1,000 when opens and closes
  // balance.
  state.counters["open_lots"] = ledger.openVolume(codes[0].c_str(), +1) * kContracts;
}
BENCHMARK(BM_LedgerBookTradeWith1000Lots);

}  // namespace
