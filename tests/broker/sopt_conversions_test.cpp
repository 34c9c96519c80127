// The stock-option record conversions: instruments by product class, combination positions and
// action reports, the combination action request, and the record bridges' field cuts.

#include "broker/sopt_conversions.h"
#include "core/byte_fields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every row goes through the same filled record, and just the product class and the delivery date
// change. A difference in the results can therefore come only from those inputs, and the checks
// after the branch-free part split on whether the row is an option.
TEST(SoptConversions, InstrumentKindsMonthsAndFullName) {
  struct Case {
    char productClass;
    int year, month;
    int kind;
    bool option;
    int deliveryMonth;
  };
  // The delivery month is year * 100 + month: 2024 and 9 give 202409, and 0 and 12 give 12. The
  // two classes with option false expect 0, although their input carries 2024 and 9 as well.
  const Case cases[] = {
      {'8', 2024, 9, 0, false, 0},       // stock or fund
      {'6', 2024, 9, 1, true, 202409},   // stock option
      {'7', 0, 12, 1, true, 12},         // without a year the month alone
      {'2', 2025, 1, 3, true, 202501},   // futures option
      {'1', 2024, 9, 2, false, 0},       // futures-style class
  };
  for (const auto& c : cases) {
    auto in = zeroed<ctp_sopt::CThostFtdcInstrumentField>();
    std::strcpy(in.InstrumentID, "10004567");
    std::strcpy(in.ExchangeID, "SSE");
    std::strcpy(in.InstrumentName, "short");
    // The fill writes no terminator of its own; the string ends because the record was zeroed
    // before.
    std::memset(in.InstrumentFullName, 'N', 80);  // longer than the 63 the program keeps
    std::strcpy(in.ProductID, "510050");
    std::strcpy(in.UnderlyingInstrID, "510050");
    std::strcpy(in.OpenDate, "20240102");
    in.ProductClass = c.productClass;
    in.DeliveryYear = c.year;
    in.DeliveryMonth = c.month;
    in.VolumeMultiple = 10000;
    in.PriceTick = 0.0001;
    in.StrikePrice = 2.5;
    in.OptionsType = '2';
    ContractTradeInfo out;
    // A non-zero fill shows that the conversion writes the checked fields itself. The zero strike
    // and the empty strings expected below would fail if it merely left them alone.
    std::memset(&out, 0x5a, sizeof out);
    convertSoptInstrument(in, out);
    EXPECT_EQ(out.kind, c.kind) << c.productClass;
    EXPECT_EQ(out.isOption, c.option) << c.productClass;
    EXPECT_EQ(out.deliveryMonth, c.deliveryMonth) << c.productClass;
    EXPECT_STREQ(out.contract, "10004567");
    EXPECT_EQ(std::strlen(out.name), 63u) << "the name is the record's full name";
    EXPECT_EQ(out.name[0], 'N');
    EXPECT_STREQ(out.exchange, "SSE");
    EXPECT_EQ(out.multiplier, 10000.0);
    EXPECT_STREQ(out.optionSeries, "") << "stock options carry no series mark";
    // 2024-01-02 00:00 UTC is 1704153600; China is eight hours ahead, so 28800 seconds come off.
    EXPECT_EQ(out.openDate, 1704124800) << "00:00 China time of 2024-01-02";
    if (c.option) {
      EXPECT_EQ(out.strike, 2.5);
      EXPECT_EQ(out.callOrPut, -1);
      EXPECT_STREQ(out.underlying, "510050");
    } else {
      // The input holds a strike of 2.5 and an underlying in every row, so these checks prove that
      // both are dropped for a class that is no option.
      EXPECT_EQ(out.strike, 0.0);
      EXPECT_STREQ(out.underlying, "");
    }
  }
}

TEST(SoptConversions, CombinationPositionAndActionReport) {
  auto pos = zeroed<ctp_sopt::CThostFtdcInvestorPositionCombineDetailField>();
  std::strcpy(pos.ComTradeID, "CT000000000000000001");
  std::strcpy(pos.CombInstrumentID, "10004567&10004568");
  std::strcpy(pos.InstrumentID, "10004567");
  std::strcpy(pos.TradingDay, "20240902");
  std::strcpy(pos.BrokerID, "9999");
  std::strcpy(pos.InvestorID, "00123");
  // The record holds directions as characters, the program as numbers: '1' arrives as 1 here, and
  // '0' as 0 in the action report below.
  pos.Direction = '1';
  pos.TotalAmt = 3;
  pos.LegID = 1;
  pos.LegMultiple = 1;
  pos.TrailingValue = -77;
  pos.Margin = 1234.5;
  QKCombPosition p;
  convertSoptCombPosition(pos, p);
  EXPECT_STREQ(p.comTradeId, "CT000000000000000001");
  EXPECT_STREQ(p.combInstrumentId, "10004567&10004568");
  EXPECT_EQ(p.direction, 1);
  EXPECT_EQ(p.totalAmount, 3);
  EXPECT_EQ(p.trailingValue, -77) << "passed through unchanged";
  EXPECT_EQ(p.margin, 1234.5);

  // The 'x' pins the fallback: '0' alone gives 0, and another character gives 1 instead of an
  // error.
  for (char combDirection : {'0', '1', 'x'}) {
    auto act = zeroed<ctp_sopt::CThostFtdcCombActionField>();
    std::strcpy(act.ComTradeID, "CT1");
    std::strcpy(act.InstrumentID, "10004567&10004568");
    std::strcpy(act.CombActionRef, "902000001");
    std::strcpy(act.ActionLocalID, "L1");
    std::strcpy(act.ExchangeID, "SSE");
    std::strcpy(act.StatusMsg, "ok");
    std::strcpy(act.TradingDay, "20240902");
    // This text differs from the trading day and the status message, so the extraText check can
    // match no other field set here.
    std::strcpy(act.ActionDate, "10:11:12");
    act.Direction = '0';
    act.CombDirection = combDirection;
    act.Volume = 2;
    act.ActionStatus = '0';
    QKCombAction a;
    std::memset(&a, 0x5a, sizeof a);
    convertSoptCombAction(act, a);
    EXPECT_EQ(a.combDirection, combDirection == '0' ? 0 : 1) << combDirection;
    EXPECT_EQ(a.direction, 0);
    EXPECT_EQ(a.volume, 2);
    EXPECT_STREQ(a.actionRef, "902000001");
    EXPECT_STREQ(a.extraText, "10:11:12");
    // The status keeps its character, unlike the two directions, which become numbers.
    EXPECT_EQ(a.actionStatus, '0');
    EXPECT_EQ(a.terminator, '\0');
    EXPECT_EQ(a.reserved[21], '\0') << "the rest of the record stays zero";
  }
}

TEST(SoptConversions, CombinationActionRequest) {
  struct Case {
    const char* actionRef;
    int combDirection;
    const char* combTradeId;
    const char* wantRef;
    char wantCombDirection;
    const char* wantTradeId;
  };
  // The second row tests the limits: a combination direction of 5 becomes '1' like other non-zero
  // values, the 12-character reference fits whole, and the 25-letter trade id is cut to 20, ending
  // at T.
  const Case cases[] = {
      {"", 0, "", "4711", '0', ""},                                      // the request id as reference
      {"123456789012", 5, "ABCDEFGHIJKLMNOPQRSTUVWXY", "123456789012", '1', "ABCDEFGHIJKLMNOPQRST"},
  };
  for (const auto& c : cases) {
    auto in = zeroed<QKCombActionInput>();
    std::strcpy(in.instrument, "10004567&10004568");
    std::strcpy(in.actionRef, c.actionRef);
    std::strcpy(in.combTradeId, c.combTradeId);
    std::strcpy(in.exchange, "SSE");
    in.direction = 1;
    in.combDirection = c.combDirection;
    in.volume = 3;
    ctp_sopt::CThostFtdcInputCombActionField r;
    // One 16-character account id fills two fields of different length: 12 characters remain in
    // InvestorID and 15 in UserID.
    fillSoptCombActionRequest(in, "9999", "0012345678901234", 4711, r);
    EXPECT_STREQ(r.CombActionRef, c.wantRef);
    EXPECT_EQ(r.CombDirection, c.wantCombDirection);
    // Reading the trade id at byte 157 and not by a field name pins its place in the record, so a
    // shifted layout fails here.
    const char* atOffset = reinterpret_cast<const char*>(&r) + 157;
    EXPECT_STREQ(atOffset, c.wantTradeId);
    EXPECT_STREQ(r.InstrumentID, "10004567&10004568");
    EXPECT_STREQ(r.ExchangeID, "SSE");
    EXPECT_STREQ(r.BrokerID, "9999");
    EXPECT_STREQ(r.InvestorID, "001234567890");
    EXPECT_STREQ(r.UserID, "001234567890123");
    EXPECT_EQ(r.Direction, '1');
    EXPECT_EQ(r.HedgeFlag, '1');
    EXPECT_EQ(r.Volume, 3);
  }
}

TEST(SoptConversions, BridgesCutInstrumentCodesToTheShortField) {
  auto q = zeroed<CThostFtdcQryInstrumentField>();
  std::memset(q.InstrumentID, 'A', 40);
  ctp_sopt::CThostFtdcQryInstrumentField s;
  bridgeRecord(q, s);
  EXPECT_EQ(std::strlen(s.InstrumentID), 30u);

  auto order = zeroed<ctp_sopt::CThostFtdcOrderField>();
  std::strcpy(order.InstrumentID, "10004567");
  std::strcpy(order.OrderRef, "41");
  order.LimitPrice = 0.1234;
  order.OrderStatus = '3';
  CThostFtdcOrderField f;
  // The bridge fills the caller's record and returns its address, so f has to outlive the use of
  // that pointer. A null source gives null back, which keeps an absent record distinguishable from
  // an empty one.
  ASSERT_EQ(bridged(&order, f), &f);
  EXPECT_STREQ(f.InstrumentID, "10004567");
  EXPECT_STREQ(f.OrderRef, "41");
  EXPECT_EQ(f.LimitPrice, 0.1234);
  EXPECT_EQ(f.OrderStatus, '3');
  EXPECT_EQ(bridged(static_cast<const ctp_sopt::CThostFtdcOrderField*>(nullptr), f), nullptr);
}

}  // namespace
