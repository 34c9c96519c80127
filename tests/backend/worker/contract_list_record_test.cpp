// The records of the history answers that are built field by field: the 728-byte contract record of
// the contract list, taken from ContractTradeInfo offsets, and the common part of the auto-trade
// detail record.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "backend/worker/contract_list_record.h"
#include "broker/fix_string_object_pool_map.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/records/contract_trade_info.h"

namespace {

// Copies the bytes instead of casting the pointer, so neither the alignment of the buffer nor the
// aliasing rules matter.
template <class T>
T at(const unsigned char* record, std::size_t offset) {
  T v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}
// Stops at the field's width. A field without a terminator therefore comes back at full width, one
// character longer than the tests expect, and fails the comparison.
std::string textAt(const unsigned char* record, std::size_t offset, std::size_t width) {
  const char* p = reinterpret_cast<const char*>(record + offset);
  return std::string(p, strnlen(p, width));
}

void fillText(char* field, std::size_t width, char c) {
  std::memset(field, c, width);  // no terminator: the record must cut it
}

// Fills a contract with values that would show a wrong offset, width or sign, then reads the
// record back by fixed byte offsets. Moving a field in the record breaks these checks even if the
// code still compiles.
TEST(ContractListRecord, FieldsComeFromTheirOffsetsWithTextsCutFlagsWidenedAndDatesSignExtended) {
  ContractTradeInfo info{};
  info.kind = 3;
  info.exchangeCode = 7;
  fillText(info.contract, sizeof info.contract, 'c');
  fillText(info.name, sizeof info.name, 'n');
  std::snprintf(info.exchange, sizeof info.exchange, "SHFE");
  info.multiplier = 10;
  info.minTick = 0.5;
  info.longMarginRatio = 0.12;
  info.maxLimitOrderVolume = 500;
  info.dayOpen = 900;
  info.nightClose = -1;
  info.isOption = true;
  fillText(info.underlyingName, sizeof info.underlyingName, 'u');
  info.callOrPut = -1;
  info.strike = 3500;
  // A negative date tells the two widenings apart: sign extension keeps -28800, whereas zero
  // extension from 32 bits would give 4294938496.
  info.openDate = -28800;
  info.expireDate = 1'718'000'000;
  // Eight bytes without a terminator fill the last field, bytes 720 to 727. The record keeps seven
  // letters and ends with a zero.
  std::memcpy(info.optionSeries, "ABCDEFGH", 8);
  info.isPlaceholder = true;
  info.closeTodayRatioByVolume = 3.5;
  info.frontendValue = 42;
  unsigned char r[kContractListRecordSize];
  fillContractListRecord(info, r);
  EXPECT_EQ(at<int32_t>(r, 0), 3);
  EXPECT_EQ(r[4], 7);
  EXPECT_EQ(textAt(r, 5, 31), std::string(30, 'c')) << "at most 30 characters";
  EXPECT_EQ(textAt(r, 36, 64), std::string(63, 'n'));
  EXPECT_EQ(textAt(r, 228, 9), "SHFE");
  EXPECT_DOUBLE_EQ(at<double>(r, 304), 10);
  EXPECT_DOUBLE_EQ(at<double>(r, 312), 0.5);
  EXPECT_DOUBLE_EQ(at<double>(r, 320), 0.12);
  EXPECT_EQ(at<int32_t>(r, 336), 900);
  EXPECT_EQ(at<int32_t>(r, 348), -1);
  EXPECT_EQ(at<int32_t>(r, 352), 1);
  EXPECT_EQ(textAt(r, 420, 128), std::string(127, 'u'));
  EXPECT_EQ(at<int32_t>(r, 552), -1);
  EXPECT_DOUBLE_EQ(at<double>(r, 560), 3500);
  EXPECT_EQ(at<int64_t>(r, 576), -28800) << "sign-extended";
  EXPECT_EQ(at<int64_t>(r, 584), 1'718'000'000);
  EXPECT_EQ(at<int32_t>(r, 592), 1);
  EXPECT_DOUBLE_EQ(at<double>(r, 640), 3.5);
  EXPECT_EQ(at<int32_t>(r, 712), 42);
  EXPECT_EQ(at<int32_t>(r, 716), 500);
  EXPECT_EQ(textAt(r, 720, 8), "ABCDEFG");
}

// A null table gives an empty result. The repeated code must give a single record, the one
// acquired last.
TEST(ContractListRecord, TableGivesOneRecordPerCurrentCode) {
  EXPECT_TRUE(contractListRecords(nullptr).empty());
  FIX_STRING_OBJECT_POOL_MAP table(8);
  for (const char* code : {"rb2410", "ag2412", "rb2410"}) {
    ContractTradeInfo* info = table.acquire(code);
    ASSERT_NE(info, nullptr);
    std::snprintf(info->contract, sizeof info->contract, "%s", code);
    // used() tells the two rb2410 entries apart: the first acquire leaves it at 1, the third at 3.
    // Reading 3 at offset 304 proves that the newer entry was taken.
    info->multiplier = std::strcmp(code, "rb2410") == 0 ? table.used() : 1;
  }
  const auto records = contractListRecords(&table);
  // The result is one run of bytes, so the size is 2 * 728 = 1456 and the second record starts at
  // byte 728.
  ASSERT_EQ(records.size(), 2 * kContractListRecordSize) << "the code mapped anew keeps its current record";
  EXPECT_EQ(textAt(records.data(), 5, 31), "ag2412");
  EXPECT_EQ(textAt(records.data() + kContractListRecordSize, 5, 31), "rb2410");
  EXPECT_DOUBLE_EQ(at<double>(records.data() + kContractListRecordSize, 304), 3);
}

TEST(AutoTradeDetail, CommonPartFilledAndKindPartsZero) {
  tillerbay::ZRAutoTrade a;
  a.id = 9001;
  a.autotradeType = 36;
  std::snprintf(a.contract, sizeof a.contract, "rb2410");
  // Longer than the field, to show that the text is cut to 255 characters and still terminated.
  a.workingHoursConfig = std::string(300, 'w');
  a.isDebug = true;
  a.longInitPosition = 3;
  a.totalFinalGainLoss = -12.5;
  a.isEnabled = 1;
  a.closeForbidAheadMinute = 5;
  auto d = std::make_unique<tillerbay::ZRAutoTradeData>();
  // The structure is filled with a non-zero byte before the call, so the zeros found in kindPart
  // and spreadTierPart must have been written by fillAutoTradeDetail.
  std::memset(d.get(), 0xee, sizeof *d);
  tillerbay::fillAutoTradeDetail(a, *d);
  EXPECT_EQ(d->id, 9001);
  EXPECT_EQ(d->type, 36);
  EXPECT_STREQ(d->contract, "rb2410");
  EXPECT_EQ(d->isRealTrade, 1);
  EXPECT_EQ(d->isDebug, 1);
  EXPECT_EQ(std::strlen(d->workingHoursConfig), 255u) << "cut to its field";
  EXPECT_EQ(d->longInitPosition, 3);
  EXPECT_DOUBLE_EQ(d->totalFinalGainLoss, -12.5);
  EXPECT_EQ(d->isEnabled, 1);
  EXPECT_EQ(d->closeForbidAheadMinute, 5);
  // ASSERT ends the test at the first wrong byte instead of reporting a failure for each one.
  for (unsigned char b : d->kindPart) ASSERT_EQ(b, 0);
  for (unsigned char b : d->spreadTierPart) ASSERT_EQ(b, 0);
}

}  // namespace
