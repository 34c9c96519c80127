/*
 * Starts a ledger from hand-made funds, statement text, broker positions and trades, then reads
 * back its lots and premium totals. The fixture registers a contract table under the account's id,
 * and each fixture test adds its contract to that table before calling init. The statement tests
 * expect lots taken from the rows, while the other two rely on the broker's positions. A separate
 * test checks the order in which trades are to be replayed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "backend/account_ledger.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "backend/ledger_statement_init.h"
#include "backend/position_update.h"
#include "broker/account_contract_tables.h"
#include "shared/records/contract_trade_info.h"
#include "broker/fix_string_object_pool_map.h"
#include "shared/records/qk_trade_records.h"
#include "core/code_page.h"

namespace {

class LedgerInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    accountId = std::string("LI") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The table is registered under this id, cut to 32 characters. "LI" takes two of them, so
    // tests whose names agree in the first 30 characters would share an id.
    accountId.resize(std::min<std::size_t>(accountId.size(), 32));
    table = new FIX_STRING_OBJECT_POOL_MAP(64);
    storeAccountContractTable(accountId.c_str(), table);
    account = std::make_unique<CTPAccount>();
    copyFixedText(account->id, accountId.c_str());
  }
  AccountLedger& ledger() { return *account->ledger(); }
  void contract(const char* code, const char* exchange, double multiplier, bool option = false) {
    ContractTradeInfo* c = table->findOrAcquire(code);
    copyFixedText(c->contract, sizeof c->contract, code);
    copyFixedText(c->exchange, sizeof c->exchange, exchange);
    copyFixedText(c->product, sizeof c->product, code);
    c->multiplier = multiplier;
    c->isOption = option;
  }
  // Builds two title lines, four filler header lines, the rows and a closing dashed line. Four
  // fields go before each row, so in "rb2410|a|b|买|2|4000|c|4050" the contract is field 4, the
  // side 7, the quantity 8 and the last price 11, counting from 0. The Chinese text is converted
  // to the ANSI code page.
  static std::string statement(const std::string& exchangeName, const std::vector<std::string>& rows) {
    std::string text = utf8ToAcpString("结算单\n持仓明细 Position Detail\nh1\nh2\nh3\nh4\n");
    for (const std::string& r : rows) text += utf8ToAcpString(("x|" + exchangeName + "|p|d|" + r).c_str()) + "\n";
    return text + "----\n";
  }
  static QKPositionUpdate position(const char* code, const char* exchange, int direction, int pos, int yd, int today,
                                   double openCost, double positionCost) {
    QKPositionUpdate p{};
    copyFixedText(p.contract, code);
    copyFixedText(p.exchange, exchange);
    p.direction = direction;
    p.position = pos;
    p.yesterdayPart = yd;
    p.todayPosition = today;
    p.openCost = openCost;
    p.positionCost = positionCost;
    return p;
  }
  static QKTradeData trade(const char* code, int direction, int offset, double price, int volume,
                           const char* time = "09:30:00", const char* id = "1") {
    QKTradeData t{};
    copyFixedText(t.InstrumentID, sizeof t.InstrumentID, code);
    copyFixedText(t.TradeID, sizeof t.TradeID, id);
    copyFixedText(t.TradeTime, sizeof t.TradeTime, time);
    t.direction = direction;
    t.offsetFlag = offset;
    t.Price = price;
    t.Volume = volume;
    return t;
  }

  std::string accountId;
  FIX_STRING_OBJECT_POOL_MAP* table = nullptr;
  std::unique_ptr<CTPAccount> account;
};

}  // namespace

// For SHFE the two rows of 2 and 3 merge into one segment of 5. Its cost is the last field, 4050,
// not a blend of the opening prices 4000 and 4100.
TEST_F(LedgerInitTest, TrustedShfeStatementBecomesOneYesterdaySegment) {
  contract("rb2410", "SHFE", 10);
  QKBalanceUpdate funds{};
  funds.preBalance = 100000;
  ledger().init(funds, statement("上期所", {"rb2410|a|b|买|2|4000|c|4050", "rb2410|a|b|买|3|4100|c|4050"}), {}, {});
  EXPECT_TRUE(ledger().m_statementTrusted);
  EXPECT_DOUBLE_EQ(ledger().m_preBalance, 100000);
  const LedgerLot* seg = ledger().yesterdaySegment("rb2410", +1);
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->quantity, 5);
  EXPECT_DOUBLE_EQ(seg->averageCost, 4050);
}

// The row that ends after three of its own fields is dropped without spoiling the statement. Sold
// rows give negative quantities, so the queue holds -2 and -1, and the second lot costs 3010
// although it was opened at 3100.
TEST_F(LedgerInitTest, OtherExchangesKeepOneLotPerRowAndShortLinesAreSkipped) {
  contract("m2501", "DCE", 10);
  ledger().init(QKBalanceUpdate{}, statement("大商所", {"m2501|a|b|卖|2|3000|c|3010", "m2501|a|b", "m2501|a|b|卖|1|3100|c|3010"}), {}, {});
  EXPECT_TRUE(ledger().m_statementTrusted);
  const auto* q = ledger().lotQueue("m2501", -1);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->size(), 2u);
  EXPECT_EQ((*q)[0].quantity, -2);
  EXPECT_DOUBLE_EQ((*q)[1].averageCost, 3010);
}

// A row of 150000 lots makes init reject the statement and use the broker's position of 4, split
// into 1 from yesterday and 3 from today. Yesterday's cost is positionCost over quantity and
// multiplier: 119600 / (4 * 10) = 2990.
TEST_F(LedgerInitTest, SuspiciousStatementFallsBackOnBrokerPositions) {
  contract("m2501", "DCE", 10);
  const std::vector<QKPositionUpdate> broker = {position("m2501", "DCE", 0, 4, 1, 3, 4 * 3000 * 10.0, 4 * 2990 * 10.0)};
  ledger().init(QKBalanceUpdate{}, statement("大商所", {"m2501|a|b|买|150000|3000|c|3010"}), broker,
                {trade("m2501", 0, 0, 3000, 3)});
  EXPECT_FALSE(ledger().m_statementTrusted);
  const auto* q = ledger().lotQueue("m2501", +1);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->size(), 2u);  // futures trades are not replayed on broker positions
  EXPECT_EQ((*q)[0].quantity, 1);
  EXPECT_FALSE((*q)[0].today);
  EXPECT_DOUBLE_EQ((*q)[0].averageCost, 2990);
  EXPECT_EQ((*q)[1].quantity, 3);
  EXPECT_TRUE((*q)[1].today);
}

// The broker's 5 short lots already include today's trades. Undoing the sale of 2 and the buy-back
// of 1 gives 5 - 2 + 1 = 4, and replaying them returns to 5. The replay also books the premiums: 2
// * 110 * 10 = 2200 in and 1 * 90 * 10 = 900 out.
TEST_F(LedgerInitTest, BrokerOptionPositionIsWoundBackAndReplayed) {
  contract("m2501-C-3000", "DCE", 10, true);
  const std::vector<QKPositionUpdate> broker = {position("m2501-C-3000", "DCE", 1, 5, 3, 2, 5 * 100 * 10.0, 0)};
  const std::vector<QKTradeData> trades = {trade("m2501-C-3000", 1, 0, 110, 2, "10:00:00", "1"),
                                           trade("m2501-C-3000", 0, 1, 90, 1, "11:00:00", "2")};
  ledger().init(QKBalanceUpdate{}, "", broker, trades);
  EXPECT_DOUBLE_EQ(ledger().m_premiumIn, 2 * 110 * 10.0);
  EXPECT_DOUBLE_EQ(ledger().m_premiumOut, 1 * 90 * 10.0);
  EXPECT_DOUBLE_EQ(ledger().openVolume("m2501-C-3000", -1), 5);  // 4 at the day start, replayed to 5
}

TEST(LedgerInitOrder, TradesReplayInTradingDayOrderThenById) {
  auto t = [](const char* time, const char* id) {
    QKTradeData d{};
    copyFixedText(d.TradeTime, sizeof d.TradeTime, time);
    copyFixedText(d.TradeID, sizeof d.TradeID, id);
    return d;
  };
  // The evening trade at 21:05 belongs to the start of the trading day, so it must sort ahead of
  // 09:00. The two 09:00 ids are padded to equal width and listed as 12 before 3, so a stable sort
  // by time alone would leave them in the wrong order.
  std::vector<QKTradeData> trades = {t("14:59:00", "1"), t("09:00:00", "          12"), t("21:05:00", "5"),
                                     t("09:00:00", "           3")};
  std::stable_sort(trades.begin(), trades.end(), tradeTimeBefore);
  EXPECT_STREQ(trades[0].TradeTime, "21:05:00");
  EXPECT_STREQ(trades[1].TradeID, "           3");
  EXPECT_STREQ(trades[2].TradeID, "          12");
  EXPECT_STREQ(trades[3].TradeTime, "14:59:00");
}
