#include "backend/account_ledger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "shared/runtime/backend_flags.h"
#include "shared/records/wire_records.h"
#include "backend/node_option_state.h"
#include "broker/account_contract_tables.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_tick.h"
#include "shared/records/qk_trade_records.h"
#include "broker/tick_map.h"
#include "core/async_log_file.h"
#include "backend_test_dirs.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "support/readable_logs.h"

namespace {

constexpr int64_t kNow = 1'750'000'000;  // a fixed instant for the expiry rule
int64_t fixedClock() { return kNow; }

// One account with its own contract table, a ledger bound to it and helpers to add contracts and
// book trades.
class LedgerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    accountId_ = std::string("LG") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    accountId_.resize(std::min<std::size_t>(accountId_.size(), 32));
    table_ = new FIX_STRING_OBJECT_POOL_MAP(256);
    storeAccountContractTable(accountId_.c_str(), table_);
    account_ = std::make_unique<CTPAccount>();
    copyFixedText(account_->id, accountId_.c_str());
    ASSERT_NE(account_->ledger(), nullptr);
    ledger().bindAccount(accountId_.c_str());
    ledger().setClockForTest(&fixedClock);
  }
  void TearDown() override { setAccountExchangeTypeLookup(nullptr); }

  AccountLedger& ledger() { return *account_->ledger(); }

  ContractTradeInfo& contract(const char* code, const char* exchange, double multiplier, const char* product = nullptr,
                              bool option = false) {
    ContractTradeInfo* c = table_->findOrAcquire(code);
    copyFixedText(c->contract, sizeof c->contract, code);
    copyFixedText(c->exchange, sizeof c->exchange, exchange);
    copyFixedText(c->product, sizeof c->product, product ? product : code);
    c->multiplier = multiplier;
    c->isOption = option;
    return *c;
  }

  static QKTradeData trade(const char* code, int direction, int offset, double price, int volume) {
    QKTradeData t{};
    copyFixedText(t.InstrumentID, sizeof t.InstrumentID, code);
    copyFixedText(t.TradeID, sizeof t.TradeID, "T1");
    t.direction = direction;
    t.offsetFlag = offset;
    t.Price = price;
    t.Volume = volume;
    return t;
  }

  double book(const char* code, int direction, int offset, double price, int volume, int* t = nullptr,
              int* y = nullptr) {
    ContractTradeInfo* c = ledger().findContract(accountId_.c_str(), code);
    const double before = ledger().m_closeProfit + ledger().m_optionCloseProfit;
    ledger().bookTrade(trade(code, direction, offset, price, volume), c, t, y);
    return ledger().m_closeProfit + ledger().m_optionCloseProfit - before;
  }

  std::string accountId_;
  FIX_STRING_OBJECT_POOL_MAP* table_ = nullptr;
  std::unique_ptr<CTPAccount> account_;
};

using AccountLedgerTest = LedgerFixture;

TEST_F(AccountLedgerTest, FifoCloseConsumesOldestLotsFirst) {
  contract("m2409", "DCE", 10);
  book("m2409", 0, 0, 100, 3);
  book("m2409", 0, 0, 110, 2);
  int t = -1, y = -1;
  EXPECT_DOUBLE_EQ(book("m2409", 1, 1, 120, 4, &t, &y), 700.0);  // 3 x 20 x 10 + 1 x 10 x 10
  EXPECT_EQ(t, 4);
  EXPECT_EQ(y, 0);
  const auto* q = ledger().lotQueue("m2409", +1);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->size(), 1u);
  EXPECT_EQ(q->front().quantity, 1);
  EXPECT_DOUBLE_EQ(q->front().averageCost, 110.0);
  EXPECT_DOUBLE_EQ(ledger().openVolume("m2409", +1), 1.0);
}

struct CloseCase {
  const char* name;
  const char* exchange;
  bool segment;        // a yesterday segment of 5 long lots at 4000 exists
  int todayLots;       // long lots opened today at 4050 before the close
  int offset;          // of the sell close
  int volume;
  double expectProfit;
  int expectToday, expectYesterday;
  int expectSegmentQty;  // -99: no segment
  int expectQueueLots;
};

// The case as the test list and a failure show it (not its raw bytes).
void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name << " (" << c.exchange << (c.segment ? ", yesterday segment" : "") << ", today lots " << c.todayLots
      << ", offset " << c.offset << ", volume " << c.volume << ")";
}

class CloseTable : public LedgerFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTable, BooksProfitAndCounts) {
  const CloseCase& c = GetParam();
  contract("rb2410", c.exchange, 10);
  if (c.segment) {
    LedgerLot seg{};
    copyFixedText(seg.contract, sizeof seg.contract, "rb2410");
    seg.side = 1;
    seg.quantity = 5;
    seg.averageCost = 4000;
    seg.amount = -5 * 4000 * 10.0;
    ledger().addLot(seg, true);
  }
  if (c.todayLots) book("rb2410", 0, 0, 4050, c.todayLots);
  int t = -1, y = -1;
  EXPECT_DOUBLE_EQ(book("rb2410", 1, c.offset, 4100, c.volume, &t, &y), c.expectProfit);
  EXPECT_EQ(t, c.expectToday);
  EXPECT_EQ(y, c.expectYesterday);
  const LedgerLot* seg = ledger().yesterdaySegment("rb2410", +1);
  if (c.expectSegmentQty == -99) {
    EXPECT_EQ(seg, nullptr);
  } else {
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->quantity, c.expectSegmentQty);
  }
  const auto* q = ledger().lotQueue("rb2410", +1);
  int lots = 0;
  if (q)
    for (const auto& l : *q) lots += l.quantity;
  EXPECT_EQ(lots, c.expectQueueLots);
}

INSTANTIATE_TEST_SUITE_P(
    Ledger, CloseTable,
    ::testing::Values(
        // SHFE close-yesterday takes the aggregated segment: (4100-4000) x 2 x 10.
        CloseCase{"ShfeCloseYesterdayFromSegment", "SHFE", true, 0, 3, 2, 2000, 0, 2, 3, 0},
        // INE works the same way; a close beyond the segment empties it and never drives it below zero:
        // the 2 lots it cannot cover find no today lot and earn nothing.
        CloseCase{"IneCloseYesterdayBeyondSegment", "INE", true, 0, 3, 7, 5000, 0, 5, 0, 0},
        // The rest of such a close comes from today's lots: 5000 + (4100-4050) x 2 x 10.
        CloseCase{"ShfeCloseYesterdayBeyondSegmentTakesTodayLots", "SHFE", true, 3, 3, 7, 6000, 2, 5, 0, 1},
        // SHFE close-yesterday without a segment earns nothing.
        CloseCase{"ShfeCloseYesterdayWithoutSegment", "SHFE", false, 2, 3, 1, 0, 0, 0, -99, 2},
        // SHFE plain close closes yesterday's position as the counter does: the segment first,
        // (4100-4000) x 2 x 10, today's lots untouched; without a segment it takes today's lots.
        CloseCase{"ShfePlainCloseTakesTheSegment", "SHFE", true, 0, 1, 2, 2000, 0, 2, 3, 0},
        CloseCase{"ShfePlainCloseTakesTheSegmentBeforeTodayLots", "SHFE", true, 3, 1, 2, 2000, 0, 2, 3, 3},
        CloseCase{"ShfePlainCloseWithoutSegmentTakesTodayLots", "SHFE", false, 3, 1, 2, 1000, 2, 0, -99, 1},
        // SHFE close-today consumes today's queue, not the segment: (4100-4050) x 2 x 10.
        CloseCase{"ShfeCloseTodayFromQueue", "SHFE", true, 3, 2, 2, 1000, 2, 0, 5, 1},
        // DCE close-yesterday consumes nothing.
        CloseCase{"DceCloseYesterdayIgnored", "DCE", false, 2, 3, 1, 0, 0, 0, -99, 2},
        // CZCE close of more than is held: the held lots are consumed, the rest is unmatched.
        CloseCase{"CzceOverClose", "CZCE", false, 2, 1, 5, 1000, 2, 0, -99, 0}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

TEST_F(AccountLedgerTest, ShortLotProfitUsesItsSide) {
  contract("IF2409", "CFFEX", 10);
  book("IF2409", 1, 0, 50, 1);
  EXPECT_DOUBLE_EQ(book("IF2409", 0, 1, 45, 1), 50.0);
}

struct FeeCase {
  const char* name;
  int kind;
  bool option;
  int direction, offset;
  bool priorLots;  // 2 long lots opened before (as yesterday lots for the close cases)
  double expectFee;
};

void PrintTo(const FeeCase& f, std::ostream* os) {
  *os << f.name << " (kind " << f.kind << (f.option ? ", option" : "") << ", direction " << f.direction << ", offset "
      << f.offset << (f.priorLots ? ", prior lots" : "") << ")";
}

class FeeTable : public LedgerFixture, public ::testing::WithParamInterface<FeeCase> {};

TEST_P(FeeTable, ChargesByKindAndOffset) {
  const FeeCase& f = GetParam();
  account_->exchange_type = f.kind;
  ContractTradeInfo& c = contract("c2409", "DCE", 10, nullptr, f.option);
  c.openRatioByMoney = 0.0001;
  c.openRatioByVolume = 2;
  c.closeRatioByMoney = 0.0002;
  c.closeRatioByVolume = 3;
  c.closeTodayRatioByMoney = 0.0003;
  c.closeTodayRatioByVolume = 5;
  if (f.priorLots) {
    LedgerLot lot{};
    copyFixedText(lot.contract, sizeof lot.contract, "c2409");
    lot.side = 1;
    lot.quantity = 2;
    lot.averageCost = 100;
    lot.today = false;
    ledger().addLot(lot, false);
  }
  const double before = ledger().m_commission;
  ledger().bookTrade(trade("c2409", f.direction, f.offset, 100, 2), &c, nullptr, nullptr);
  EXPECT_NEAR(ledger().m_commission - before, f.expectFee, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Ledger, FeeTable,
    ::testing::Values(
        // turnover 2 x 100 x 10 = 2000
        FeeCase{"FuturesOpen", 0, false, 0, 0, false, 2000 * 0.0001 + 2 * 2},
        FeeCase{"PaperOpen", 4, false, 0, 0, false, 4.2},
        // closes of two yesterday lots: y x u x money + y x volume (u = 1000)
        FeeCase{"FuturesCloseYesterdayLots", 1, false, 1, 1, true, 2 * 1000 * 0.0002 + 2 * 3},
        // a close that finds no lots follows its offset
        FeeCase{"FuturesCloseTodayNoLots", 2, false, 1, 2, false, 2 * 5 + 2000 * 0.0003},
        FeeCase{"FuturesCloseNoLots", 0, false, 1, 1, false, 2 * 3 + 2000 * 0.0002},
        FeeCase{"StockOptionSellOpenFree", 3, true, 1, 0, false, 0},
        FeeCase{"StockOptionBuyOpen", 3, true, 0, 0, false, 2 * 2 + 2000 * 0.0001},
        FeeCase{"StockOptionCloseByOffset", 3, true, 1, 3, true, 2 * 3 + 2000 * 0.0002},
        FeeCase{"OtherKindFree", 7, false, 0, 0, false, 0}),
    [](const ::testing::TestParamInfo<FeeCase>& i) { return std::string(i.param.name); });

TEST_F(AccountLedgerTest, OptionPremiumFlowsByDirectionWhateverTheOffset) {
  account_->exchange_type = 3;
  contract("10007000", "SSE", 10000, "510050", true);
  book("10007000", 1, 0, 0.05, 2);  // sell to open: premium received 1000, no fee
  EXPECT_DOUBLE_EQ(ledger().m_premiumIn, 1000.0);
  EXPECT_DOUBLE_EQ(ledger().m_commission, 0.0);
  const double pnl = book("10007000", 0, 1, 0.04, 2);  // buy to close the short
  EXPECT_DOUBLE_EQ(ledger().m_premiumOut, 800.0);
  EXPECT_NEAR(pnl, 200.0, 1e-9);
  EXPECT_NEAR(ledger().m_optionCloseProfit, 200.0, 1e-9);
  EXPECT_DOUBLE_EQ(ledger().m_closeProfit, 0.0);
  // Dynamic equity carries the premium, the option close profit does not count twice.
  EXPECT_NEAR(ledger().m_dynamicEquity, 1000.0 - 800.0, 1e-9);
}

TEST_F(AccountLedgerTest, FundsRollForwardFromTheBrokerRecord) {
  QKBalanceUpdate broker{};
  broker.preBalance = 100000;
  broker.deposit = 5000;
  broker.withdraw = 1000;
  broker.frozenMargin = 200;
  ledger().seedFunds(broker);
  EXPECT_DOUBLE_EQ(ledger().m_staticEquity, 104000.0);
  ContractTradeInfo& c = contract("ru2409", "SHFE", 10);
  c.longMarginRatio = 0.1;
  c.openRatioByVolume = 3;
  book("ru2409", 0, 0, 15000, 1);
  EXPECT_DOUBLE_EQ(ledger().m_margin, 15000.0);  // 15000 x 10 x 0.1
  EXPECT_DOUBLE_EQ(ledger().m_balance, 104000.0 - 3);
  EXPECT_DOUBLE_EQ(ledger().m_available, 104000.0 - 3 - 15000 - 200);
  book("ru2409", 1, 1, 15100, 1);
  EXPECT_DOUBLE_EQ(ledger().m_closeProfit, 1000.0);
  EXPECT_DOUBLE_EQ(ledger().m_margin, 0.0);
  EXPECT_DOUBLE_EQ(ledger().m_balance, 104000.0 + 1000 - 3);  // the close has no rate set
}

TEST_F(AccountLedgerTest, MarginGroupsOffsetByExchangeRule) {
  // SHFE: the larger side while more than 5 days to expiry, both sides within 5 days.
  ContractTradeInfo& a = contract("cu2409", "SHFE", 5, "cu");
  ContractTradeInfo& b = contract("cu2410", "SHFE", 5, "cu");
  for (ContractTradeInfo* c : {&a, &b}) c->longMarginRatio = c->shortMarginRatio = 0.1;
  a.expireDate = static_cast<int32_t>(kNow + 6 * 86400 + 100);
  b.expireDate = static_cast<int32_t>(kNow + 40 * 86400);
  book("cu2409", 0, 0, 70000, 2);  // long 70000 x 10 x 0.1 = 70000
  book("cu2410", 1, 0, 70000, 1);  // short 35000
  EXPECT_EQ(ledger().m_groupCount, 1);
  EXPECT_DOUBLE_EQ(ledger().m_margin, 70000.0);
  a.expireDate = static_cast<int32_t>(kNow + 5 * 86400 + 100);
  ledger().rebuildMargin();
  EXPECT_DOUBLE_EQ(ledger().m_margin, 105000.0);

  // GFEX: the larger side whatever the expiry; DCE: both sides.
  ContractTradeInfo& g1 = contract("si2409", "GFEX", 5, "si");
  g1.longMarginRatio = g1.shortMarginRatio = 0.1;
  g1.expireDate = static_cast<int32_t>(kNow + 86400);
  book("si2409", 0, 0, 6000, 1);  // long 3000
  book("si2409", 1, 0, 4000, 1);  // each side at its own open price: long 3000, short 2000
  EXPECT_DOUBLE_EQ(ledger().m_margin, 105000.0 + 3000.0);
  ledger().rebuildMargin();  // the same from the lots
  EXPECT_DOUBLE_EQ(ledger().m_margin, 105000.0 + 3000.0);
  ContractTradeInfo& d = contract("y2409", "DCE", 10, "y");
  d.longMarginRatio = d.shortMarginRatio = 0.1;
  book("y2409", 0, 0, 8000, 1);
  book("y2409", 1, 0, 8000, 1);
  EXPECT_DOUBLE_EQ(ledger().m_margin, 108000.0 + 16000.0);
}

// Opposite positions of one product, a long of 70000 and a short of 35000, by exchange and days to
// expiry: a broker's account (kind 0) is charged by the exchange's offset rule, a paper account (kind
// 4) both sides in full, as the paper CTP's counter charges it.
TEST_F(AccountLedgerTest, OppositePositionsAreChargedByTheAccountsCounter) {
  struct Case {
    const char* exchange;
    int days;
    double broker, paper;
  };
  const Case cases[] = {
      {"SHFE", 6, 70000, 105000}, {"SHFE", 5, 105000, 105000}, {"INE", 6, 70000, 105000}, {"INE", 5, 105000, 105000},
      {"CFFEX", 6, 70000, 105000}, {"CFFEX", 5, 70000, 105000}, {"DCE", 6, 105000, 105000}, {"DCE", 5, 105000, 105000},
  };
  int n = 0;
  for (const Case& k : cases) {
    for (const int kind : {0, 4}) {
      SCOPED_TRACE(std::string(k.exchange) + " " + std::to_string(k.days) + " days, kind " + std::to_string(kind));
      account_->exchange_type = kind;
      const std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n), product = "p" + std::to_string(n++);
      ContractTradeInfo& near = contract(a.c_str(), k.exchange, 5, product.c_str());
      ContractTradeInfo& far = contract(b.c_str(), k.exchange, 5, product.c_str());
      for (ContractTradeInfo* c : {&near, &far}) c->longMarginRatio = c->shortMarginRatio = 0.1;
      near.expireDate = static_cast<int32_t>(kNow + k.days * 86400 + 100);
      far.expireDate = static_cast<int32_t>(kNow + 40 * 86400);
      const double before = ledger().m_margin;
      book(a.c_str(), 0, 0, 70000, 2);  // long 70000 x 10 x 0.1 = 70000
      book(b.c_str(), 1, 0, 70000, 1);  // short 35000
      EXPECT_DOUBLE_EQ(ledger().m_margin - before, kind == 4 ? k.paper : k.broker);
    }
  }
}

// Lots opened at two prices are charged at their own prices, as the broker charges the position:
// neither the next trade nor a quote re-prices them.
TEST_F(AccountLedgerTest, LotsOpenedAtTwoPricesAreChargedAtTheirOwnPrices) {
  ContractTradeInfo& c = contract("m2501", "DCE", 10, "m");
  c.longMarginRatio = c.shortMarginRatio = 0.1;
  book("m2501", 0, 0, 3550, 1);
  EXPECT_DOUBLE_EQ(ledger().m_margin, 3550.0);
  book("m2501", 0, 0, 3551, 1);
  EXPECT_DOUBLE_EQ(ledger().m_margin, 3550.0 + 3551.0);
  book("m2501", 1, 1, 3552, 1);  // the oldest lot closes; the other keeps its price
  EXPECT_DOUBLE_EQ(ledger().m_margin, 3551.0);
}

TEST_F(AccountLedgerTest, MarginRatioOutsideZeroToOneChargesNothing) {
  ContractTradeInfo& c = contract("a2409", "DCE", 10);
  c.longMarginRatio = 0;
  c.shortMarginRatio = 1.5;
  book("a2409", 0, 0, 4000, 1);
  book("a2409", 1, 0, 4000, 1);
  EXPECT_DOUBLE_EQ(ledger().m_margin, 0.0);
}

TEST_F(AccountLedgerTest, OptionShortMarginUsesFixedMarginPerLot) {
  ContractTradeInfo& c = contract("m2409-C-3000", "DCE", 10, "m_o", true);
  c.optionMarginPerLot = 1500;
  book("m2409-C-3000", 1, 0, 100, 2);  // short: 2 x (10 x 100 + 1500) = 5000
  EXPECT_DOUBLE_EQ(ledger().m_margin, 5000.0);
  book("m2409-C-3000", 0, 0, 80, 1);  // long options carry no margin; the short keeps its open price
  EXPECT_DOUBLE_EQ(ledger().m_margin, 5000.0);
}

TEST_F(AccountLedgerTest, FullGroupTableMakesFurtherProductsIndependent) {
  for (int i = 0; i < 128; ++i) {
    const std::string code = "p" + std::to_string(i);
    ContractTradeInfo& c = contract(code.c_str(), "SHFE", 1, code.c_str());
    c.longMarginRatio = c.shortMarginRatio = 0.5;
    book(code.c_str(), 0, 0, 100, 1);
  }
  EXPECT_EQ(ledger().m_groupCount, 127);
  ContractTradeInfo* last = ledger().findContract(accountId_.c_str(), "p127");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(ledgerGroupIndex(*last), -1);
  book("p127", 1, 0, 100, 1);  // independent: both sides in full
  EXPECT_DOUBLE_EQ(ledger().m_margin, 128 * 50.0 + 50.0);
}

TEST_F(AccountLedgerTest, RebuildWithoutLotsLeavesNoMargin) {
  ledger().rebuildMargin();
  EXPECT_DOUBLE_EQ(ledger().m_margin, 0.0);
  EXPECT_EQ(ledger().m_groupCount, 0);
}

TEST_F(AccountLedgerTest, TradeWithoutContractInformationIsNotBooked) {
  int t = -1, y = -1;
  ledger().bookTrade(trade("zz999", 0, 0, 10, 1), nullptr, &t, &y);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(ledger().lotQueue("zz999", +1), nullptr);
}

bool kindTwo(const char*, int* kind) {
  *kind = 2;
  return true;
}

TEST_F(AccountLedgerTest, MarkToMarketNeedsTheKindLookupAndUsesBidAsk) {
  ContractTradeInfo& c = contract("MKT2409", "DCE", 10);
  (void)c;
  book("MKT2409", 0, 0, 100, 2);
  ledger().refreshMarks();
  EXPECT_DOUBLE_EQ(ledger().m_positionProfit, 0.0);  // no lookup installed
  setAccountExchangeTypeLookup(&kindTwo);
  tickPublishStopped = 0;  // an earlier shut-down in this process may have stopped publishing
  ASSERT_NE(register_contract(backendTickMaps[2], "MKT2409"), nullptr);
  QKTick tick{};
  copyFixedText(tick.instrumentId, sizeof tick.instrumentId, "MKT2409");
  tick.lastPrice = 105;
  tick.bidPrice1 = 104;
  tick.askPrice1 = 106;
  backendTickMaps[2].publish(tick);
  g_profit_use_last_price = false;
  ledger().refreshMarks();
  EXPECT_DOUBLE_EQ(ledger().m_positionProfit, 80.0);  // (104 - 100) x 2 x 10
  EXPECT_DOUBLE_EQ(ledger().m_futuresFloatProfit, 80.0);
  g_profit_use_last_price = true;
  ledger().refreshMarks();
  EXPECT_DOUBLE_EQ(ledger().m_positionProfit, 100.0);
  tick.lastPrice = std::numeric_limits<double>::max();  // CTP's empty value: left out
  backendTickMaps[2].publish(tick);
  ledger().refreshMarks();
  EXPECT_DOUBLE_EQ(ledger().m_positionProfit, 0.0);
  g_profit_use_last_price = false;
}

TEST_F(AccountLedgerTest, ExportWritesTheIdTerminatedAndTheFigures) {
  ledger().m_margin = 12.5;
  ledger().m_optionCloseProfit = 3;
  QKBalanceUpdate r;
  std::memset(&r, 0xff, sizeof r);
  std::memset(&r, 0, sizeof r);
  ledger().exportSnapshot(r);
  EXPECT_STREQ(r.accountId, accountId_.c_str());
  const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
  for (std::size_t i = accountId_.size(); i < 40; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_DOUBLE_EQ(r.currMargin, 12.5);
  EXPECT_DOUBLE_EQ(r.optionCloseProfit, 3.0);
}

TEST(AccountLedgerExport, AnUnboundLedgerNamesItsOwnersAccount) {
  CTPAccount account;
  copyFixedText(account.id, "PAPER-UNBOUND");
  ASSERT_NE(account.ledger(), nullptr);
  QKBalanceUpdate r;
  std::memset(&r, 0, sizeof r);
  account.ledger()->exportSnapshot(r);
  EXPECT_STREQ(r.accountId, "PAPER-UNBOUND");
}

// The log lives in a folder of this run's own: a fixed temporary path is shared with every other
// run of the suite on the machine, which appends to the same file and removes it.
TEST_F(AccountLedgerTest, AccountLogGetsFundsLinesAndTheDiagnosticsTheLotMatching) {
  const TestDir dir;
  const auto path = (dir.path() / "account.log").string();
  auto log = AsyncLogFile::create();
  ASSERT_TRUE(log->openGbkAsUtf8(path));  // as the worker opens the account log
  platform::os::DebugCapture diagnostics;
  ledger().m_log = log.get();
  contract("m2409", "DCE", 10);
  book("m2409", 0, 0, 100, 1);
  book("m2409", 1, 1, 101, 2);
  // Closes of yesterday's lots the books do not hold: no segment at all, then one too small.
  contract("rb2410", "SHFE", 10);
  book("rb2410", 1, 3, 4100, 1);
  LedgerLot seg{};
  copyFixedText(seg.contract, sizeof seg.contract, "rb2410");
  seg.side = 1;
  seg.quantity = 1;
  seg.averageCost = 4000;
  seg.amount = -4000 * 10.0;
  ledger().addLot(seg, true);
  book("rb2410", 0, 0, 4050, 2);
  book("rb2410", 1, 3, 4100, 2);
  ledger().m_log = nullptr;
  log->close();
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  EXPECT_NE(text.find("[资金] 成交结算: m2409 本笔pnl=10.00"), std::string::npos) << text;
  EXPECT_EQ(text.find("[FIFO] "), std::string::npos) << "the lot matching is no line for the trader\n" << text;
  // A close the lots cannot cover is a fault of the books: the trader reads it.
  for (const char* fault : {"[FIFO][异常] 平仓量未撮合完: m2409 平 剩余1手", "[FIFO][异常] 平昨无昨仓聚合段: key=rb2410_1",
                            "[FIFO][异常] 平昨量超过昨仓聚合段: key=rb2410_1 本笔2手 昨段仅1手"})
    EXPECT_NE(text.find(fault), std::string::npos) << fault << "\n" << text;
  EXPECT_EQ(test_support::unreadableTextProblems(text), std::vector<std::string>{});
  const std::string diag = platform::os::gbkToUtf8(diagnostics.joined());
  EXPECT_NE(diag.find("[FIFO] 开仓入队: m2409 dir=1 1手"), std::string::npos) << diag;
  EXPECT_NE(diag.find("[FIFO][异常] 平仓量未撮合完: m2409 平 剩余1手"), std::string::npos);
  EXPECT_NE(diag.find("[FIFO快照] m2409_1 队列空"), std::string::npos);
}

TEST(AccountRecord, NewRecordIsZeroWithDefaultCapAndOwnsALedger) {
  auto a = std::make_unique<CTPAccount>();
  EXPECT_EQ(a->id[0], '\0');
  EXPECT_EQ(a->exchange_type, 0);
  EXPECT_EQ(a->m_single_strategy_hold_position_upper_limit, 100);
  EXPECT_EQ(a->m_n_max_loss_per_day_to_open_position, 0);
  ASSERT_NE(a->ledger(), nullptr);
  EXPECT_EQ(a->ledger()->m_account, a.get());
  EXPECT_EQ(a->ledger()->m_groupCount, 0);
}

}  // namespace
