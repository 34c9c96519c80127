/*
 * Checks the name lookups for exchange and auto-trade types, the exact match of spread combination
 * codes, and the entry gate that counts callers in flight. The gate's life runs in order: enter
 * while open, close, drain, reopen.
 */
#include "shared/records/display_names.h"

#include <gtest/gtest.h>

#include <thread>

#include "shared/runtime/backend_flags.h"

namespace {

TEST(DisplayNames, ExchangeTypeNamesUseTheLowEightBits) {
  const char* expected[] = {"CTP", "OpenCTP", "SimNow", "SOPT", "PaperCTP", "Other4", "Other5", "Binance"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(exchangeTypeName(i), expected[i]);
  EXPECT_STREQ(exchangeTypeName(8), "Unknown");
  // 256 is 0x100, whose low eight bits are 0, hence the first name; -1 gives 255, which is past
  // the named entries.
  EXPECT_STREQ(exchangeTypeName(256), "CTP");
  EXPECT_STREQ(exchangeTypeName(-1), "Unknown");
}

TEST(DisplayNames, AutotradeTypeNames) {
  // Type 3 lies between named types and still has an empty name, the same answer as for 0, -5 and
  // 38, so an empty name does not prove a number out of range.
  EXPECT_EQ(autotradeTypeName(3), "");
  EXPECT_EQ(autotradeTypeName(0), "");
  EXPECT_EQ(autotradeTypeName(-5), "");
  EXPECT_EQ(autotradeTypeName(38), "");
  EXPECT_EQ(autotradeTypeName(37), "\xBC\xDB\xB2\xEE\xD7\xF6\xCA\xD0");  // 价差做市 in GBK
  EXPECT_EQ(autotradeTypeName(1), "\xB9\xAB\xCA\xBD\xBD\xBB\xD2\xD7");   // 公式交易
  EXPECT_EQ(autotradeTypeName(16), "ClusteringTrendAI");
  EXPECT_EQ(autotradeTypeName(36), "TickKamaEma");
}

TEST(DisplayNames, SpreadCombinationCodesMatchExactly) {
  EXPECT_TRUE(isSpreadCombStrategy("PXSJC"));
  EXPECT_TRUE(isSpreadCombStrategy("CNSJC"));
  EXPECT_FALSE(isSpreadCombStrategy("pxsjc"));
  EXPECT_FALSE(isSpreadCombStrategy("PXSJCX"));
  EXPECT_FALSE(isSpreadCombStrategy("PXSJ"));
  EXPECT_FALSE(isSpreadCombStrategy(""));
  EXPECT_FALSE(isSpreadCombStrategy(nullptr));
}

TEST(EntryGates, CountWhileOpenRefuseWhenClosedAndReopenOnlyWhenIdle) {
  std::atomic<uint64_t> gate{0};
  EXPECT_TRUE(gateEnter(gate));
  EXPECT_TRUE(gateEnter(gate));
  EXPECT_EQ(gateInFlight(gate), 2u);
  gateClose(gate);
  EXPECT_FALSE(gateEnter(gate));
  EXPECT_FALSE(gateReopen(gate));  // two still in flight
  EXPECT_FALSE(gateWaitDrained(gate, 5));
  // The two leaves match the two successful enters; the refused enter added nothing to the count
  // and must not be paired with a leave.
  std::thread leaver([&] {
    gateLeave(gate);
    gateLeave(gate);
  });
  EXPECT_TRUE(gateWaitDrained(gate, 5000));
  leaver.join();
  EXPECT_TRUE(gateReopen(gate));
  EXPECT_FALSE(gateIsClosed(gate));
  EXPECT_TRUE(gateEnter(gate));
}

}  // namespace
