// Dates, texts and keys of the paper CTP.
#include <cstring>
#include <sstream>

#include "paperctp/paper_config.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_day_change.h"
#include "paperctp/paper_keys.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_process_state.h"
#include <gtest/gtest.h>

using namespace paperCTP;

namespace {

TEST(PaperDates, DayNumbersOleDatesAndWeekdays) {
  EXPECT_EQ(ymdToDayNumber(19700101), 0);
  EXPECT_EQ(ymdToDayNumber(20240229), 19782);
  EXPECT_EQ(dayNumberToYmd(ymdToDayNumber(20991231)), 20991231);
  EXPECT_EQ(dayNumberToYmd(ymdToDayNumber(21000100)), 20991231);
  const double d = systemTimeToOleDate(2024, 6, 10, 23, 59, 59, 600);
  EXPECT_EQ(formatOleDate(d, "%Y%m%d %H:%M:%S"), "20240611 00:00:00");  // rounded to the next second
  EXPECT_EQ(formatOleDate(systemTimeToOleDate(2025, 3, 13, 9, 30, 0, 0), "%Y%m%d %H:%M:%S"), "20250313 09:30:00");
  EXPECT_EQ(systemTimeToOleDate(2024, 2, 30, 0, 0, 0, 0), -109205.0);
  EXPECT_TRUE(isWeekday(systemTimeToOleDate(2024, 6, 10, 12, 0, 0, 0)));   // Monday
  EXPECT_FALSE(isWeekday(systemTimeToOleDate(2024, 6, 8, 12, 0, 0, 0)));   // Saturday
  EXPECT_FALSE(isWeekday(systemTimeToOleDate(2024, 6, 9, 0, 0, 0, 0)));    // Sunday
  EXPECT_EQ(cachedLocalTime(), 8);
  EXPECT_FALSE(exceedsTolerance(1e-9, 1e-8));
  EXPECT_TRUE(exceedsTolerance(1e-8, 1e-8));
  // China time whatever the machine's zone: 1970-01-01 00:00 UTC is 08:00 in China.
  EXPECT_EQ(formatOleDate(oleDateFromEpochMs(0), "%Y%m%d %H:%M:%S"), "19700101 08:00:00");
}

// Asked in turn, as ticks ask it: each moment gets its own trading day whatever the moment asked
// before it (a night moment opens the next weekday; a weekend moment the Monday).
TEST(PaperDates, TradingDayOfEachMomentInTurn) {
  struct Case {
    int ymd, hour, minute, second;
    const char* day;
  };
  const Case cases[] = {
      {20240607, 9, 0, 0, "20240607"},   {20240607, 9, 0, 0, "20240607"},  {20240607, 19, 59, 58, "20240607"},
      {20240607, 20, 0, 1, "20240610"},  {20240608, 10, 0, 0, "20240610"}, {20240607, 10, 0, 0, "20240607"},
      {20240610, 21, 0, 0, "20240611"},  {20240610, 9, 0, 0, "20240610"},  {20240611, 3, 0, 0, "20240611"},
      {20240614, 23, 30, 0, "20240617"}, {20240607, 14, 0, 0, "20240607"},
  };
  for (const Case& c : cases) {
    const double moment = systemTimeToOleDate(c.ymd / 10000, c.ymd / 100 % 100, c.ymd % 100, c.hour, c.minute,
                                              c.second, 0);
    EXPECT_EQ(tradingDayOfMoment(moment), c.day) << c.ymd << " " << c.hour << ":" << c.minute << ":" << c.second;
  }
}

TEST(PaperTexts, Base64AndCodePagesAndDisplayTexts) {
  EXPECT_EQ(base64Encode("a", 1), "YQ==");
  EXPECT_EQ(base64Encode("ab", 2), "YWI=");
  EXPECT_EQ(base64Encode("abc", 3), "YWJj");
  EXPECT_EQ(base64Encode("", 0), "");
  EXPECT_EQ(base64Decode("YWJj\nZGVm"), "abc");
  EXPECT_EQ(base64Decode("=YWJj"), "");
  const std::string gbk = utf8ToGbk("已撤单");
  EXPECT_EQ(gbk.size(), 6u);
  EXPECT_EQ(gbkToUtf8(gbk), "已撤单");
  EXPECT_THROW(gbkToUtf8(std::string("\xD2", 1)), std::range_error);
  EXPECT_EQ(gbkToUtf8(orderStatusText('a')), "未知");
  EXPECT_EQ(gbkToUtf8(orderStatusText('b')), "尚未触发");
  EXPECT_EQ(gbkToUtf8(offsetFlagText("7")), "未知");
  EXPECT_EQ(gbkToUtf8(offsetFlagText("1")), "  平");
  EXPECT_EQ(gbkToUtf8(exchangeShortName("shfe")), "未知");
  EXPECT_EQ(gbkToUtf8(exchangeShortName("GFEX")), "广期所");
  EXPECT_EQ(gbkToUtf8(directionText("0")), "买   ");
}

TEST(PaperKeys, PositionKeysDetailOrderAndCombinationLegs) {
  EXPECT_EQ(makePositionKey("", '0', '1'), "_0_1");
  EXPECT_EQ(makePositionKey("rb2410", '1', '2'), "rb2410_1_2");
  EXPECT_EQ(makeSessionKey(12, -3), "12_-3");
  CThostFtdcInvestorPositionDetailField a{}, b{};
  std::strcpy(a.OpenDate, "20240610");
  std::strcpy(b.OpenDate, "20240610");
  std::strcpy(a.TradeID, "10");
  std::strcpy(b.TradeID, "9");
  EXPECT_TRUE(positionDetailOpenOrder(a, b));  // texts: "10" before "9"
  std::strcpy(b.TradeID, "10");
  EXPECT_FALSE(positionDetailOpenOrder(a, b));
  EXPECT_FALSE(positionDetailOpenOrder(b, a));
  std::vector<std::string> legs;
  splitCombinationLegs("SP m2405&m2409", legs);
  EXPECT_EQ(legs, (std::vector<std::string>{"m2405", "m2409"}));
  splitCombinationLegs("SP a&&b", legs);
  EXPECT_EQ(legs, (std::vector<std::string>{"a", "b"}));
  splitCombinationLegs("m2405", legs);
  EXPECT_EQ(legs, (std::vector<std::string>{"m2405"}));
  splitCombinationLegs("SP ", legs);
  EXPECT_TRUE(legs.empty());
  EXPECT_EQ(gbkToUtf8(productNameOf(utf8ToGbk("螺纹钢2410"))), "螺纹钢");
  EXPECT_EQ(gbkToUtf8(productNameOf(utf8ToGbk("豆粕2409月"))), "豆粕");
  EXPECT_EQ(productNameOf("2409"), "2409");
}

TEST(PaperConfig, PropertiesReadKeyValueLines) {
  std::istringstream in("# a=1\n #a=2\nb=c=d\nnoequals\ne=\nf = 1 \nf=2\r\n");
  Properties p;
  EXPECT_EQ(p.load(in), 0);
  EXPECT_FALSE(p.has("a"));
  EXPECT_EQ(p.get("#a", ""), "2");
  EXPECT_EQ(p.get("b", ""), "c=d");
  EXPECT_FALSE(p.has("noequals"));
  EXPECT_TRUE(p.has("e"));
  EXPECT_EQ(p.get("e", "x"), "");
  EXPECT_EQ(p.get("f", ""), "2");
  EXPECT_EQ(p.get("g", "dflt"), "dflt");
}

}  // namespace
