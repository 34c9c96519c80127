// The settlement statement: the template, and each section's lines compared as GBK bytes.
#include "paperctp/settlement_statement.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/settlement_run.h"
#include "settlement_test_support.h"

using namespace paperCTP;
using namespace papertest;
using namespace settletest;

namespace {

// Fixture for the statement tests. Most cases seed rows into the store with put(), call build() to
// render the statement for one account, and look for whole lines in the returned text. The
// expected text is compared as raw GBK bytes, so padding and column widths count as much as the
// figures. One case goes through a full SettlementRun instead of build().
class SettlementStatement : public ::testing::Test {
 protected:
  // The order matters: process state left by an earlier test is cleared first, the instrument CSV
  // must exist before the tables are loaded from it, and the reference is taken last so that it
  // reflects the loaded tables.
  void SetUp() override {
    resetPaperProcessState();
    writeInstrumentCsv();
    CPaperTraderApi::loadInstrumentTables();
    reference = StatementReference::current();
  }
  // The store and the instrument tables belong to the process, not to the fixture, so they are
  // cleared again for whatever test runs next.
  void TearDown() override { resetPaperProcessState(); }

  // Everything in the context except the account is fixed, including the time of writing, so the
  // text depends only on the seeded rows, the reference and the account passed in. A failed build
  // is reported with its error, but the text is still returned: a fatal ASSERT cannot be used in a
  // function that returns a value.
  std::string build(const CThostFtdcTradingAccountField& a) {
    StatementContext ctx{paperStore(), loadStatementTemplate(), reference};
    ctx.brokerId = "9999";
    ctx.investorId = "PAPER01";
    ctx.tradingDay = kDay;
    ctx.mode = BACKTEST_MODE;
    ctx.writtenAt = "2024-06-10 17:00:05";
    EXPECT_TRUE(buildSettlementStatement(ctx, a)) << ctx.error;
    return ctx.text;
  }

  // Declared first, so it is constructed before SetUp() writes the CSV and destroyed last, after
  // TearDown() and after the reference.
  WorkingFolder folder;
  // Handed to the context by build(). A test may change it between SetUp() and build() to imitate
  // gaps in the tables.
  StatementReference reference;
};

TEST_F(SettlementStatement, TemplateHoldsTheNinetyOneValuesWithoutTheirUnderscore) {
  const StatementTemplate& t = loadStatementTemplate();
  EXPECT_EQ(t.size(), StatementTemplate::kKeyCount);
  // Comparing addresses shows that repeated calls hand out one shared template object, not a fresh
  // one per call.
  EXPECT_EQ(&t, &loadStatementTemplate());
  EXPECT_EQ(t["settlement_header3"], std::string(100, '-'));
  EXPECT_EQ(t["settlement_trade_head2"], std::string(183, '-'));
  EXPECT_EQ(t["settlement_position_head2"], std::string(198, '-'));
  EXPECT_EQ(t["settlement_header7"], "");
  EXPECT_EQ(t["settlement_header1"], "                                            PaperCTP\xCF\xB5\xCD\xB3");
  // The value is still an unfilled printf pattern. The widths in such patterns fix the columns,
  // for example %16.2f for a right-aligned amount and %-42s for left-aligned text.
  EXPECT_EQ(t["settlement_deposit_withdrawal_single_record1"],
            "|%-8s|\xB3\xF6\xC8\xEB\xBD\xF0                  |%16.2f|%16.2f|%-42s|");
  EXPECT_EQ(t["no such key"], "");
  // The built-in text is GBK: its Chinese round-trips through the code page.
  EXPECT_NE(gbkToUtf8(StatementTemplate::builtInText()).find("交易结算单(盯市)"), std::string::npos);
}

TEST_F(SettlementStatement, AccountWithoutActivityGetsHeaderAndSummaryOnly) {
  // The figures agree with each other: 1000000 + 200 - 99.5 = 1000100.5 balance, and less 7000
  // margin that leaves 993100.5 available. The risk degree is margin over balance, 7000 /
  // 1000100.5, printed as 0.70%.
  CThostFtdcTradingAccountField a = account(1000000);
  a.Balance = 1000100.5;
  a.CloseProfit = 200;
  a.PositionProfit = -99.5;
  a.CurrMargin = 7000;
  a.Available = 993100.5;
  // Chinese text is written as GBK byte escapes. Some literals are split right after an escape
  // because a hex escape takes in every hex digit that follows: joined to 20240610, or to the C of
  // CNY, the last byte would be read as a longer and invalid number. Keep these splits when
  // editing.
  const std::vector<std::string> expected = {
      "                                            PaperCTP\xCF\xB5\xCD\xB3",
      "                                                                    \xD6\xC6\xB1\xED\xCA\xB1\xBC\xE4 Creation "
      "Date\xA3\xBA"
      "20240610",
      std::string(100, '-'),
      "                             \xBD\xBB\xD2\xD7\xBD\xE1\xCB\xE3\xB5\xA5(\xB6\xA2\xCA\xD0) Settlement Statement(MTM)",
      "\xBF\xCD\xBB\xA7\xBA\xC5 Client ID\xA3\xBA  PAPER01         \xBF\xCD\xBB\xA7\xC3\xFB\xB3\xC6 Client "
      "Name\xA3\xBAPAPER01",
      "\xC8\xD5\xC6\xDA Date\xA3\xBA"
      "20240610",
      "",
      "",
      "",
      "",
      "                   \xD7\xCA\xBD\xF0\xD7\xB4\xBF\xF6  \xB1\xD2\xD6\xD6\xA3\xBA\xC8\xCB\xC3\xF1\xB1\xD2  Account "
      "Summary  Currency\xA3\xBA"
      "CNY",
      std::string(100, '-'),
      "\xC6\xDA\xB3\xF5\xBD\xE1\xB4\xE6 Balance b/f\xA3\xBA                  1000000.00  \xBB\xF9\xB4\xA1\xB1\xA3\xD6"
      "\xA4\xBD\xF0 Initial Margin\xA3\xBA                 0.00",
      "\xB3\xF6 \xC8\xEB \xBD\xF0 Deposit/Withdrawal\xA3\xBA                 0.00  \xC6\xDA\xC4\xA9\xBD\xE1\xB4\xE6 "
      "Balance c/f\xA3\xBA                1000100.50",
      "\xC6\xBD\xB2\xD6\xD3\xAF\xBF\xF7 Realized P/L\xA3\xBA                     200.00  \xD6\xCA \xD1\xBA \xBD\xF0 "
      "Pledge Amount\xA3\xBA                    0.00",
      "\xB3\xD6\xB2\xD6\xB6\xA2\xCA\xD0\xD3\xAF\xBF\xF7 MTM P/L\xA3\xBA                      -99.50  \xBF\xCD\xBB"
      "\xA7\xC8\xA8\xD2\xE6 Client Equity\xA3\xBA\xA3\xBA            1000100.50",
      "\xC6\xDA\xC8\xA8\xD6\xB4\xD0\xD0\xD3\xAF\xBF\xF7 Exercise P/L\xA3\xBA                   0.00  \xBB\xF5\xB1"
      "\xD2\xD6\xCA\xD1\xBA\xB1\xA3\xD6\xA4\xBD\xF0\xD5\xBC\xD3\xC3 FX Pledge Occ.\xA3\xBA         0.00",
      "\xCA\xD6 \xD0\xF8 \xB7\xD1 Commission\xA3\xBA                         0.00  \xB1\xA3\xD6\xA4\xBD\xF0\xD5\xBC"
      "\xD3\xC3 Margin Occupied\xA3\xBA             7000.00",
      "\xD0\xD0\xC8\xA8\xCA\xD6\xD0\xF8\xB7\xD1 Exercise Fee\xA3\xBA                     0.00  \xBD\xBB\xB8\xEE"
      "\xB1\xA3\xD6\xA4\xBD\xF0 Delivery Margin\xA3\xBA                0.00",
      "\xBD\xBB\xB8\xEE\xCA\xD6\xD0\xF8\xB7\xD1 Delivery Fee\xA3\xBA                     0.00  \xB6\xE0\xCD\xB7"
      "\xC6\xDA\xC8\xA8\xCA\xD0\xD6\xB5 Market value(long)\xA3\xBA           0.00",
      "\xBB\xF5\xB1\xD2\xD6\xCA\xC8\xEB New FX Pledge\xA3\xBA                      0.00  \xBF\xD5\xCD\xB7\xC6\xDA"
      "\xC8\xA8\xCA\xD0\xD6\xB5 Market value(short)\xA3\xBA          0.00",
      "\xBB\xF5\xB1\xD2\xD6\xCA\xB3\xF6 FX Redemption\xA3\xBA                      0.00  \xCA\xD0\xD6\xB5\xC8\xA8"
      "\xD2\xE6 Market value(equity)\xA3\xBA       1000100.50",
      "\xD6\xCA\xD1\xBA\xB1\xE4\xBB\xAF\xBD\xF0\xB6\xEE Chg in Pledge Amt\xA3\xBA              0.00  \xBF\xC9\xD3"
      "\xC3\xD7\xCA\xBD\xF0 Fund Avail.\xA3\xBA                 993100.50",
      "\xC8\xA8\xC0\xFB\xBD\xF0\xCA\xD5\xC8\xEB Premium received\xA3\xBA                 0.00  \xB7\xE7 \xCF\xD5 "
      "\xB6\xC8 Risk Degree\xA3\xBA                     0.70%",
      "\xC8\xA8\xC0\xFB\xBD\xF0\xD6\xA7\xB3\xF6 Premium paid\xA3\xBA                     0.00  \xD3\xA6\xD7\xB7"
      "\xBC\xD3\xD7\xCA\xBD\xF0 Margin Call\xA3\xBA                    0.00",
      "\xD4\xCB\xD0\xD0\xC4\xA3\xCA\xBD Running Mode\xA3\xBA              BACKTEST_MODE  \xBD\xE1\xCB\xE3\xCA\xB1"
      "\xBC\xE4 Settle Time\xA3\xBA       2024-06-10 17:00:05",
      "",
  };
  std::string joined;
  // Every line ends in CR LF, the last one included. The whole text is compared here, so a stray
  // section head or an extra blank line fails the test too.
  for (const auto& l : expected) joined += l + "\r\n";
  EXPECT_EQ(build(a), joined);
}

TEST_F(SettlementStatement, TradesOfUnknownInstrumentsAreListedWithWhatTheRowTells) {
  // Turnover is price x lots x multiplier: 3500 x 2 x 10 = 70000 here, and 3000 x 1 x 10 = 30000
  // for the m2409 trade below.
  put(makeTradeReplace(trade("rb2410", "SHFE", "0000001", '0', '0', 3500, 2, 9, kDay)));
  put(makeTradeReplace(trade("m2409", "DCE", "0000002", '1', '0', 3000, 1, 3, kDay)));
  // No multiplier is known for this contract, so its turnover is expected as 0.00 and not as 10 x
  // 5 = 50. Its lots and commission still count in the totals.
  put(makeTradeReplace(trade("zz999", "DCE", "0000003", '0', '0', 10, 5, 100, kDay)));
  // Only the trading day sets this row apart. Its 7 lots would turn the total of 8 into 15 if the
  // day were not filtered.
  put(makeTradeReplace(trade("rb2410", "SHFE", "0000009", '0', '0', 3500, 7, 1, "20240607")));  // another day
  const std::string text = build(account(1000000));
  EXPECT_TRUE(hasLine(text, "                                                              \xB3\xC9\xBD\xBB\xBC\xC7"
                            "\xC2\xBC Transaction Record"));
  EXPECT_TRUE(hasLine(text, "|20240610|\xC9\xCF\xC6\xDA\xCB\xF9  |rb                |rb2410          |\xC2\xF2   |"
                            "\xCD\xB6          |  3500.000|     2|    70000.00|\xBF\xAA                |      9.00|"
                            "        0.00|                 0.00|0000001     |"));
  EXPECT_TRUE(hasLine(text, "|20240610|\xB4\xF3\xC9\xCC\xCB\xF9  |m                 |m2409           |   \xC2\xF4|"
                            "\xCD\xB6          |  3000.000|     1|    30000.00|\xBF\xAA                |      3.00|"
                            "        0.00|                 0.00|0000002     |"));
  // The contract the tables do not know: its own exchange, its letters for the product, no turnover.
  EXPECT_TRUE(hasLine(text, "|20240610|\xB4\xF3\xC9\xCC\xCB\xF9  |zz                |zz999           |\xC2\xF2   |"
                            "\xCD\xB6          |    10.000|     5|        0.00|\xBF\xAA                |    100.00|"
                            "        0.00|                 0.00|0000003     |"))
      << gbkToUtf8OrSame(text);
  // The total row: 3 trades, 2 + 1 + 5 = 8 lots, 70000 + 30000 + 0 = 100000 turnover and 9 + 3 +
  // 100 = 112 commission.
  EXPECT_TRUE(hasLine(text, "|\xB9\xB2   3\xCC\xF5|        |                  |                      |            |"
                            "          |     8|   100000.00|                  |    112.00|        0.00|"
                            "                 0.00|            |"));
  // The trade number is printed in the last column of a trade row, so its absence shows that the
  // other day's row was left out.
  EXPECT_EQ(text.find("0000009"), std::string::npos);
  // No closed lots, details or positions: those sections print nothing, not even their heads.
  EXPECT_EQ(text.find("Position Closed"), std::string::npos);
  EXPECT_EQ(text.find("Positions Detail"), std::string::npos);
  // The line end is part of the search, so this matches only a head that ends in this word; the
  // detail head is covered by the check before it.
  EXPECT_EQ(text.find(" Positions\r\n"), std::string::npos);
}

// An option's product missing from the product table (as one injected after the tables were read):
// every section still lists its rows, the product id standing in for the product's name, and each
// section's rows add up to its totals.
TEST_F(SettlementStatement, EverySectionListsTheRowsOfAContractWithoutItsProduct) {
  // Only the product goes. The contract itself stays known, which is why the trade below still
  // gets a turnover of 3000 x 3 x 10 = 90000.
  reference.products.erase("m");
  put(makeTradeReplace(trade("m2409", "DCE", "0000001", '0', '0', 3000, 3, 5, kDay)));
  auto d = detail("m2409", "DCE", '0', kDay, "0000001", 3, 3000, 3000, kDay);
  d.SettlementPrice = 3010;
  // The margin fits the settlement price: 3010 x 3 lots x 10 x the 0.1 rate = 9030. The position
  // row below carries the same amount.
  d.Margin = 9030;
  put(makePositionDetailReplace(d));
  auto p = position("m2409", "DCE", '2', '1', 3, 90000, kDay);
  p.UseMargin = 9030;
  put(makeInvestorPositionReplace(p));
  // Zero-initialised, so fields not set here print as zero: the previous settlement price appears
  // as 0.000 in the expected closed-lot line.
  CloseDetail c{};
  copyText(c.BrokerID, "9999");
  copyText(c.InvestorID, "PAPER01");
  copyText(c.ExchangeID, "DCE");
  copyText(c.InstrumentID, "m2409");
  copyText(c.OpenDate, "20240607");
  copyText(c.CloseDate, kDay);
  c.ClosePrice = 3000;
  c.OpenPrice = 2990;
  c.CloseVolume = 1;
  // (3000 - 2990) x 1 lot x 10 = 100.
  c.CloseProfit = 100;
  c.Direction = '1';
  put(makeCloseDetailReplace(c));
  const std::string text = build(account(1000000));
  // One row from each of the trade, closed-lot, detail and position sections, plus the trade
  // total. hasLine() wants a whole line to match but says nothing about the order of the lines.
  const char* const lines[] = {
      "|20240610|\xB4\xF3\xC9\xCC\xCB\xF9  |m                 |m2409           |\xC2\xF2   |\xCD\xB6          |"
      "  3000.000|     3|    90000.00|\xBF\xAA                |      5.00|        0.00|                 0.00|0000001     |",
      "|\xB9\xB2   1\xCC\xF5|        |                  |                      |            |          |     3|"
      "    90000.00|                  |      5.00|        0.00|                 0.00|            |",
      "|20240610  |\xB4\xF3\xC9\xCC\xCB\xF9  |m                 |m2409           |20240607 |   \xC2\xF4|         1|"
      "       2990.000|           0.000|    3000.000|      100.00|                 0.00|",
      "|\xB4\xF3\xC9\xCC\xCB\xF9  |m                 |m2409           | 20240610|\xCD\xB6          |\xC2\xF2   |      3|"
      "       3000.000|        3000.000|        3010.000|        0.00|       0.00|    9030.00|                  0.00|",
      "|m                 |m2409           |            3|     3000.000|             0|         0.000|     0.000|"
      "     0.000|        0.00|        9030.00|\xCD\xB6          |              0.00|               0.00|",
  };
  for (const char* line : lines) EXPECT_TRUE(hasLine(text, line)) << gbkToUtf8OrSame(line) << "\n" << gbkToUtf8OrSame(text);
}

TEST_F(SettlementStatement, PositionSummaryAveragesCostPerLot) {
  // The row stores the total cost, while the statement prints a price per lot: 21000 / (2 lots x
  // 10) = 1050.000. Dividing by the lots alone would give 10500.
  auto p = position("rb2410", "SHFE", '2', '2', 2, 21000, kDay);
  p.PreSettlementPrice = 1040;
  p.SettlementPrice = 1055;
  p.PositionProfit = 300;
  p.UseMargin = 2100;
  put(makeInvestorPositionReplace(p));
  // With no lots there is nothing to average the cost over. The row must be missing from the list
  // and from the count, which stays at 1 in the total line.
  put(makeInvestorPositionReplace(position("m2409", "DCE", '3', '1', 0, 0, kDay)));  // closed out: not shown
  const std::string text = build(account(1000000));
  EXPECT_TRUE(hasLine(text, "                                                         \xB3\xD6\xB2\xD6\xBB\xE3\xD7"
                            "\xDC Positions"));
  EXPECT_TRUE(hasLine(text, "|rb                |rb2410          |            2|     1050.000|             0|"
                            "         0.000|  1040.000|  1055.000|      300.00|        2100.00|\xCD\xB6          |"
                            "              0.00|               0.00|"));
  // Lots, profit and margin are added up, while the cells for average and settlement prices stay
  // blank, since a sum of prices means nothing.
  EXPECT_TRUE(hasLine(text, "|\xB9\xB2     1\xCC\xF5        |                |            2|             |"
                            "             0|              |          |          |      300.00|        2100.00|"
                            "            |              0.00|               0.00|"));
  EXPECT_EQ(text.find("m2409"), std::string::npos);
}

TEST_F(SettlementStatement, DetailsAndClosedLotsListTheirRows) {
  auto d = detail("m2409", "DCE", '1', kDay, "T1", 3, 3000, 3000, kDay);
  d.SettlementPrice = 3020;
  // A short lot loses when the price rises: (3000 - 3020) x 3 x 10 = -600. It was opened on the
  // day itself and its last settlement price equals its open price, so the profit by trade and by
  // date are the same.
  d.PositionProfitByTrade = -600;
  d.PositionProfitByDate = -600;
  // 3020 x 3 x 10 x 0.1 = 9060, the margin at the settlement price and not at the open price.
  d.Margin = 9060;
  put(makePositionDetailReplace(d));
  put(makePositionDetailReplace(detail("m2409", "DCE", '1', kDay, "T2", 0, 3000, 3000, kDay)));  // closed
  CloseDetail c{};
  copyText(c.BrokerID, "9999");
  copyText(c.InvestorID, "PAPER01");
  copyText(c.ExchangeID, "SHFE");
  copyText(c.InstrumentID, "rb2410");
  copyText(c.OpenDate, "20240607");
  copyText(c.OpenTradeID, "O1");
  copyText(c.CloseDate, kDay);
  copyText(c.CloseTradeID, "C1");
  c.OpenPrice = 3400;
  c.ClosePrice = 3520;
  c.PreSettlementPrice = 3450;
  c.CloseVolume = 2;
  // This lot was carried over from an earlier day, so its profit counts from the previous
  // settlement price: (3520 - 3450) x 2 x 10 = 1400. Counted from the open price it would be 2400.
  c.CloseProfit = 1400;
  c.Direction = '1';
  c.CloseFlag = '1';
  put(makeCloseDetailReplace(c));
  const std::string text = build(account(1000000));
  const std::string detailLine = "|\xB4\xF3\xC9\xCC\xCB\xF9  |m                 |m2409           | 20240610|\xCD\xB6"
                                 "          |   \xC2\xF4|      3|       3000.000|        3000.000|        3020.000|"
                                 "     -600.00|    -600.00|    9060.00|                  0.00|";
  EXPECT_TRUE(hasLine(text, detailLine)) << gbkToUtf8OrSame(text);
  EXPECT_EQ(text.find("T2"), std::string::npos);
  const std::string closedLine = "|20240610  |\xC9\xCF\xC6\xDA\xCB\xF9  |rb                |rb2410          |20240607 |"
                                 "   \xC2\xF4|         2|       3400.000|        3450.000|    3520.000|     1400.00|"
                                 "                 0.00|";
  EXPECT_TRUE(hasLine(text, closedLine)) << gbkToUtf8OrSame(text);
  EXPECT_TRUE(hasLine(text, "|\xB9\xB2     1\xCC\xF5|        |                  |                |         |     |"
                            "         2|               |                |            |     1400.00|"
                            "                 0.00|"));
}

// Premium received is the sum of the positive cash flows of the day's trades, and premium paid is
// the account's net cash flow less that sum. The margin call is the shortfall when the available
// funds are negative, otherwise zero.
TEST_F(SettlementStatement, PremiumAndMarginCallFollowTheAccount) {
  auto t = trade("m2409", "DCE", "0000001", '1', '0', 50, 1, 0, kDay);
  t.CashIn = 500;  // premium received on a sold option
  put(makeTradeReplace(t));
  // One account state and the complete summary line expected for it.
  struct Case {
    double available;
    double cashIn;
    const char* line15;
  };
  // First case: 300 - 500 = -200 premium paid, and 500 short gives a margin call of 500. Second
  // case: 500 - 500 = 0, and a shortfall far below a cent, such as rounding noise, must print as
  // 0.00.
  const Case cases[] = {
      {-500, 300,
       "\xC8\xA8\xC0\xFB\xBD\xF0\xD6\xA7\xB3\xF6 Premium paid\xA3\xBA                  -200.00  \xD3\xA6\xD7\xB7\xBC"
       "\xD3\xD7\xCA\xBD\xF0 Margin Call\xA3\xBA                  500.00"},
      {-0.000000001, 500,
       "\xC8\xA8\xC0\xFB\xBD\xF0\xD6\xA7\xB3\xF6 Premium paid\xA3\xBA                     0.00  \xD3\xA6\xD7\xB7"
       "\xBC\xD3\xD7\xCA\xBD\xF0 Margin Call\xA3\xBA                    0.00"},
  };
  for (const auto& c : cases) {
    auto a = account(1000000);
    a.Available = c.available;
    a.CashIn = c.cashIn;
    const std::string text = build(a);
    EXPECT_TRUE(hasLine(text, c.line15)) << c.available;
    // The received amount comes from the stored trade, so it stays at 500.00 while the account
    // changes between the cases.
    EXPECT_NE(text.find("Premium received\xA3\xBA               500.00"), std::string::npos);
  }
  // Without any positive premium the whole cash flow is premium paid.
  ASSERT_TRUE(paperStore().Delete("DELETE FROM 'CThostFtdcTradeField';"));
  // With the trades deleted the received sum is 0, so the paid amount is -520 - 0 = -520.
  auto a = account(1000000);
  a.CashIn = -520;
  const std::string text = build(a);
  EXPECT_NE(text.find("Premium received\xA3\xBA                 0.00"), std::string::npos);
  EXPECT_NE(text.find("Premium paid\xA3\xBA                  -520.00"), std::string::npos);
}

// A long call and a short put carried over the day's settlement beside a futures lot: each option is
// worth its settlement price x lots x multiplier in its detail row, on its side of the positions, and
// in the summary, whose market-value equity adds the long and takes off the short value.
TEST_F(SettlementStatement, OptionsHeldAcrossTheSettlementAreValuedAtTheirSettlementPrice) {
  // Stores an option on m2409 with a multiplier of 10. Both options share one product, and the
  // type tells the call ('1') from the put ('2').
  auto option = [](const char* id, char type) {
    CThostFtdcInstrumentField o{};
    copyText(o.InstrumentID, id);
    copyText(o.ExchangeID, "DCE");
    copyText(o.InstrumentName, id);
    copyText(o.ProductID, "m_o");
    copyText(o.UnderlyingInstrID, "m2409");
    copyText(o.ExpireDate, "20241015");
    o.ProductClass = '2';
    o.OptionsType = type;
    o.VolumeMultiple = 10;
    storeInstrument(o);
  };
  option("m2409-C-3000", '1');
  option("m2409-P-2900", '2');
  // Called once both options are stored, so that their common product can be derived from them.
  deriveExchangesAndProducts();
  localRunningMode.store(BACKTEST_MODE);
  put(makeTradingAccountReplace(account(1000000)));
  // The cost is the premium for the whole position, 75.5 x 1 x 10 = 755. The cash flow is the same
  // amount, negative for the buyer and positive for the seller of the put below, where 35 x 2 x 10
  // = 700.
  auto call = position("m2409-C-3000", "DCE", '2', '1', 1, 755, kDay);
  call.CashIn = -755;  // bought at 75.5
  put(makeInvestorPositionReplace(call));
  // The trailing underscore keeps the variable from hiding the put() helper, which is called with
  // it two lines further on.
  auto put_ = position("m2409-P-2900", "DCE", '3', '1', 2, 700, kDay);
  put_.CashIn = 700;  // sold at 35
  put(makeInvestorPositionReplace(put_));
  put(makeInvestorPositionReplace(position("m2409", "DCE", '2', '1', 1, 30000, kDay)));
  // Details mark the side as '0' for long and '1' for short, while the position rows above use '2'
  // and '3'. The two codes must not be mixed up.
  put(makePositionDetailReplace(detail("m2409-C-3000", "DCE", '0', kDay, "C1", 1, 75.5, 75.5, kDay)));
  put(makePositionDetailReplace(detail("m2409-P-2900", "DCE", '1', kDay, "P1", 2, 35, 35, kDay)));
  put(makePositionDetailReplace(detail("m2409", "DCE", '0', kDay, "F1", 1, 3000, 3000, kDay)));
  // The settlement prices give all the expected values: 49 x 1 x 10 = 490 for the call, 30 x 2 x
  // 10 = 600 for the put, and (2990 - 3000) x 1 x 10 = -100 for the future.
  const std::pair<const char*, double> settlements[] = {{"m2409-C-3000", 49}, {"m2409-P-2900", 30}, {"m2409", 2990}};
  // The ticks are taken in before the run starts, because they are what supplies the settlement
  // prices in this test.
  for (const auto& [id, price] : settlements) {
    auto tick = makeTick(id, price, price - 1, 1, price + 1, 1, 10);
    tick.SettlementPrice = price;
    CPaperTraderApi::intakeTick(tick);
  }
  setCurrentTradingDay(kDay);
  // The run makes the statement itself, so this case uses neither build() nor the fixture's
  // reference, which was taken before the options were stored.
  SettlementRun run(paperStore());
  run.setClockText([] { return std::string("2024-06-10 17:00:05"); });
  const SettlementOutcome out = run.run();
  ASSERT_TRUE(out.ok) << out.error;
  const auto statements = rowsOf("SettlementData");
  // Fatal on purpose: the next line indexes the first row. The content is stored as base64 and
  // decodes to the GBK text.
  ASSERT_EQ(statements.size(), 1u);
  const std::string text = base64Decode(statements[0].at("SettlementContent"));

  // Client equity 1000000 - 100 (the future) - 755 + 700 = 999845; long 490, short 600.
  struct Case {
    const char* lineHolding;  // the line's first text of this
    const char* ending;       // and its end
  };
  // Market-value equity is 999845 + 490 - 600 = 999735. The detail column has no sides, so it adds
  // both values, 490 + 600 = 1090, while the position totals keep long and short apart.
  const Case cases[] = {
      {"Client Equity", "     999845.00"},
      {"Market value(long)", "        490.00"},
      {"Market value(short)", "        600.00"},
      {"Market value(equity)", "     999735.00"},
      // Details: the futures lot has no option value; the column adds up to its total.
      {"|m2409-C-3000    | 20240610|", "|                490.00|"},
      {"|m2409-P-2900    | 20240610|", "|                600.00|"},
      {"|m2409           | 20240610|", "|                  0.00|"},
      {"|\xB9\xB2   3\xCC\xF5|", "|               1090.00|"},
      // Positions: each option on its own side, the totals per side.
      {"|m2409-C-3000    |            1|", "|            490.00|               0.00|"},
      {"|m2409-P-2900    |            0|", "|              0.00|             600.00|"},
      {"|m2409           |            1|", "|              0.00|               0.00|"},
      {"|\xB9\xB2     3\xCC\xF5        |", "|            490.00|             600.00|"},
  };
  // Only the first line holding the text is checked. The keys therefore include a neighbouring
  // column: the date picks a contract's detail row and the lot count its position row. The flag
  // tells a missing line from one with a wrong ending.
  for (const auto& c : cases) {
    bool found = false;
    for (const auto& line : linesOf(text)) {
      if (line.find(c.lineHolding) == std::string::npos) continue;
      found = true;
      EXPECT_TRUE(line.ends_with(c.ending)) << gbkToUtf8OrSame(line);
      break;
    }
    EXPECT_TRUE(found) << gbkToUtf8OrSame(c.lineHolding) << "\n" << gbkToUtf8OrSame(text);
  }
}

// Risk degree divides margin by balance, which is impossible at a zero balance. With margin in use
// the line must show 100.00%, and with none 0.00%, never an infinity or a NaN.
TEST_F(SettlementStatement, RiskDegreeOfAnAccountWithoutEquityIsBounded) {
  auto a = account(0);
  a.Balance = 0;
  a.CurrMargin = 100;
  EXPECT_NE(build(a).find("Risk Degree\xA3\xBA                   100.00%"), std::string::npos);
  a.CurrMargin = 0;
  EXPECT_NE(build(a).find("Risk Degree\xA3\xBA                     0.00%"), std::string::npos);
}

}  // namespace
