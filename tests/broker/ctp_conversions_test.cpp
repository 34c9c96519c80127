// Conversions of CTP reports into the program's records and the instrument helpers.

#include <gtest/gtest.h>

#include <cstring>

#include "broker/ctp_conversions.h"
#include "broker/instrument_tables.h"
#include "core/byte_fields.h"

namespace {

// A CTP status letter alone does not fix the result: '5' gives 5 with nothing traded but 6 with 2
// traded, so each case carries a traded volume. Letters 'a' and 'c' both come out as 0.
TEST(CtpConversions, CodeTables) {
  struct StatusCase { char ctp; int traded; int32_t expected; };
  for (const auto& c : {StatusCase{'0', 5, 4}, StatusCase{'1', 1, 3}, StatusCase{'2', 1, 3}, StatusCase{'3', 0, 2},
                        StatusCase{'4', 0, 2}, StatusCase{'5', 0, 5}, StatusCase{'5', 2, 6}, StatusCase{'a', 0, 0},
                        StatusCase{'c', 0, 0}})
    EXPECT_EQ(ctpOrderStatus(c.ctp, c.traded), c.expected) << c.ctp << " traded " << c.traded;
  // The three arrays are read by one index, so a new character needs an entry in each and a higher
  // loop bound. The two functions agree on '0' to '6' and part on the unknown 'x': 1 in a report,
  // 0 in an insert error.
  const char offsets[] = {'0', '1', '2', '3', '4', '5', '6', 'x'};
  const int32_t reports[] = {0, 1, 1, 2, 3, 1, 1, 1};
  const int32_t insertErrors[] = {0, 1, 1, 2, 3, 1, 1, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ctpOffsetFlag(offsets[i]), reports[i]) << offsets[i];
    EXPECT_EQ(ctpInsertErrorOffsetFlag(offsets[i]), insertErrors[i]) << offsets[i];
  }
  EXPECT_EQ(ctpDirection('0'), 0);
  EXPECT_EQ(ctpDirection('1'), 1);
  EXPECT_EQ(ctpDirection('z'), 1);
}

// Both builds convert the same input into the same `out`, which is not cleared in between. The
// empty UpdateTime and InvestUnitID and the zero SequenceNo after the second call therefore show
// that the Openctp conversion overwrites what the Futures one left.
TEST(CtpConversions, OrderReportFullAndOpenctpSubset) {
  auto in = zeroed<CThostFtdcOrderField>();
  std::strcpy(in.OrderRef, "905");
  std::strcpy(in.OrderSysID, "  123456");
  // At 44 characters the name is long enough to show the cut to 31 plus the terminator.
  std::strcpy(in.InstrumentID, "rb2410-with-a-very-long-name-beyond-31-chars");
  std::strcpy(in.ExchangeID, "SHFE");
  in.Direction = '1';
  std::memcpy(in.CombOffsetFlag, "3\0\0\0\0", 5);
  in.OrderStatus = '5';
  // One of three lots traded is what turns letter '5' into status 6 instead of 5.
  in.VolumeTraded = 1;
  in.VolumeTotalOriginal = 3;
  in.LimitPrice = 3500.5;
  in.FrontID = 9;
  in.SessionID = 77;
  std::strcpy(in.UpdateTime, "09:30:05");
  in.SequenceNo = 41;
  std::strcpy(in.InvestUnitID, "unit");

  QKOrderData out;
  convertCtpOrder(in, out, CtpBuild::Futures);
  EXPECT_STREQ(out.OrderRef, "905");
  EXPECT_EQ(std::strlen(out.InstrumentID), 31u);
  EXPECT_EQ(out.direction, 1);
  EXPECT_EQ(out.offsetFlag, 2);
  EXPECT_EQ(out.status, 6);
  EXPECT_EQ(out.FrontID, 9);
  EXPECT_STREQ(out.UpdateTime, "09:30:05");
  EXPECT_EQ(out.SequenceNo, 41);
  for (char c : out.reserved0) EXPECT_EQ(c, 0);

  convertCtpOrder(in, out, CtpBuild::Openctp);
  EXPECT_EQ(out.status, 6);
  EXPECT_EQ(out.SessionID, 77);
  EXPECT_STREQ(out.UpdateTime, "");
  EXPECT_EQ(out.SequenceNo, 0);
  EXPECT_STREQ(out.InvestUnitID, "");
}

TEST(CtpConversions, TradesPositionsAndErrors) {
  auto trade = zeroed<CThostFtdcTradeField>();
  trade.OffsetFlag = '5';
  trade.Direction = '0';
  std::strcpy(trade.BrokerID, "9999");
  QKTradeData t;
  convertCtpTrade(trade, t, CtpBuild::Futures);
  EXPECT_EQ(t.offsetFlag, 1);
  EXPECT_EQ(t.direction, 0);
  EXPECT_STREQ(t.BrokerID, "9999");
  // `t` still holds "9999" from the Futures conversion, so the empty BrokerID has to be written by
  // this call.
  convertCtpTrade(trade, t, CtpBuild::Openctp);
  EXPECT_STREQ(t.BrokerID, "");

  auto pos = zeroed<CThostFtdcInvestorPositionField>();
  pos.PosiDirection = '1';
  // Opened 3 less closed 2 equals today's 1, so the position is 4 + 1 = 5. The frozen count adds
  // both sides: 1 + 2 = 3.
  pos.YdPosition = 4;
  pos.OpenVolume = 3;
  pos.CloseVolume = 2;
  pos.TodayPosition = 1;
  pos.LongFrozen = 1;
  pos.ShortFrozen = 2;
  QKPositionData p;
  convertCtpPosition(pos, p);
  EXPECT_EQ(p.direction, 1);
  EXPECT_EQ(p.position, 5);
  EXPECT_EQ(p.yesterdayPosition, 4);
  EXPECT_EQ(p.frozen, 3);

  auto input = zeroed<CThostFtdcInputOrderField>();
  // Five characters fill the flag array and leave no terminator, hence memcmp below and not a
  // string comparison. The leading 'x' is unknown on purpose: it is the one character tried above
  // where the builds' results can differ, 0 for Futures and 1 for Openctp.
  std::memcpy(input.CombOffsetFlag, "x1234", 5);
  input.VolumeTotalOriginal = 2;
  QKOrderData e;
  convertCtpInsertError(input, e, CtpBuild::Futures);
  EXPECT_EQ(e.offsetFlag, 0);
  EXPECT_EQ(e.status, 7);
  EXPECT_EQ(std::memcmp(e.CombOffsetFlag, "x1234", 5), 0);
  convertCtpInsertError(input, e, CtpBuild::Openctp);
  EXPECT_EQ(e.offsetFlag, 1);
}

TEST(InstrumentHelpers, ExchangeCodesAndOptionSeries) {
  EXPECT_EQ(exchangeIdToCode("SHFE"), 1);
  EXPECT_EQ(exchangeIdToCode("GFEX"), 6);
  // The match is on the whole code and minds case: a longer text that starts with a known code
  // gives 0, as do empty and null.
  EXPECT_EQ(exchangeIdToCode("SHFEX"), 0);
  EXPECT_EQ(exchangeIdToCode("shfe"), 0);
  EXPECT_EQ(exchangeIdToCode(""), 0);
  EXPECT_EQ(exchangeIdToCode(nullptr), 0);

  struct Case { const char* code; const char* mark; };
  for (const auto& c : {Case{"m2409-C-3000", ""}, Case{"SR409C5000", ""}, Case{"xx2409A-C-3000", "A"},
                        Case{"io2409MS-P-3800", "MS"}, Case{"rb2410", ""}, Case{"2409C3000", ""},
                        Case{"ab2409LONGSERIESX-C-1", "LONGSER"}, Case{"", ""}}) {
    // Seven characters and a terminator fit, which is why LONGSERIESX comes back as LONGSER. The
    // 'z' fill makes a missing terminator, or an output left unwritten where "" is expected, fail
    // the comparison.
    char out[8];
    std::memset(out, 'z', sizeof out);
    extractOptionSeries(c.code, out);
    EXPECT_STREQ(out, c.mark) << c.code;
  }
}

TEST(InstrumentHelpers, InstrumentConversionByBuild) {
  auto in = zeroed<CThostFtdcInstrumentField>();
  std::strcpy(in.InstrumentID, "SR409C5000");
  std::strcpy(in.ExchangeID, "CZCE");
  std::strcpy(in.ProductID, "SR_O");
  std::strcpy(in.UnderlyingInstrID, "SR409");
  in.ProductClass = '2';
  in.OptionsType = '1';
  in.StrikePrice = 5000;
  in.VolumeMultiple = 10;
  in.DeliveryMonth = 9;
  std::strcpy(in.OpenDate, "20240102");
  std::strcpy(in.ExpireDate, "");
  ContractTradeInfo c;
  convertCtpInstrument(in, c, CtpBuild::Futures);
  EXPECT_EQ(c.kind, 3);
  EXPECT_TRUE(c.isOption);
  EXPECT_EQ(c.callOrPut, 1);
  EXPECT_STREQ(c.optionSeries, "");
  EXPECT_EQ(c.exchangeCode, 5);
  EXPECT_DOUBLE_EQ(c.multiplier, 10.0);
  EXPECT_EQ(c.openDate, 1704124800);  // 2024-01-02 00:00 China time (16:00 UTC the day before)
  EXPECT_EQ(c.expireDate, 0);

  // OptionsType is still '1' and `c` still holds the option from before. The final callOrPut of 0
  // thus shows that the Openctp build, which takes class '6' as no option, resets the field.
  in.ProductClass = '6';
  convertCtpInstrument(in, c, CtpBuild::Futures);
  EXPECT_EQ(c.kind, 3);
  convertCtpInstrument(in, c, CtpBuild::Openctp);
  EXPECT_EQ(c.kind, 2);
  EXPECT_FALSE(c.isOption);
  EXPECT_EQ(c.callOrPut, 0);
}

TEST(ContractTable, AcquireFindAndCapacity) {
  FIX_STRING_OBJECT_POOL_MAP empty(0);
  EXPECT_EQ(empty.acquire("rb2410"), nullptr);

  // Capacity counts slots, not distinct codes: acquiring one code twice fills this table of 2.
  // findOrAcquire still answers then, because it looks for the code before it needs a slot.
  FIX_STRING_OBJECT_POOL_MAP table(2);
  ContractTradeInfo* first = table.acquire("rb2410");
  ASSERT_NE(first, nullptr);
  first->multiplier = 10;
  ContractTradeInfo* second = table.acquire("rb2410");  // a second slot; find follows it
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(table.used(), 2);
  EXPECT_EQ(table.find("rb2410"), second);
  EXPECT_DOUBLE_EQ(first->multiplier, 10);
  EXPECT_EQ(table.acquire("hc2410"), nullptr);  // full at 2
  EXPECT_EQ(table.findOrAcquire("rb2410"), second);

  // Keys compare on the first 32 characters.
  FIX_STRING_OBJECT_POOL_MAP keys(4);
  ContractTradeInfo* longKey = keys.acquire("0123456789012345678901234567890123456789");
  EXPECT_EQ(keys.find("01234567890123456789012345678901-other-tail"), longKey);
}

}  // namespace
