/*
 * Checks two routines that fill a strategy's data: one stamps an id into a strategy and its legs,
 * the other unpacks a leg from a fixed byte layout. Both are called on prepared objects and every
 * target field is read back, including ones that must stay untouched.
 */
#include "backend/strategy_stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "backend/multileg_leg_wire.h"
#include "contract/zr_contract.h"
#include "shared/strategy_model/future_strategy.h"

namespace {

TEST(StrategyStamp, WritesTheIdIntoStrategySequenceComboAndLegs) {
  auto s = std::make_unique<FutureStrategy>();
  s->leg_count = 2;
  // The id needs more than 32 bits on purpose: the sequence keeps only the low half, 0x12345678,
  // while the other fields hold the whole value.
  const int64_t id = 0x0000000512345678ll;
  stampStrategyId(s.get(), id);
  EXPECT_EQ(s->id, id);
  EXPECT_EQ(s->sequence, 0x12345678);
  EXPECT_EQ(s->multileg_contract_id, id);
  EXPECT_EQ(s->legs[0].strategy_id, id);
  EXPECT_EQ(s->legs[1].strategy_id, id);
  // Leg 2 lies beyond leg_count and is left alone.
  EXPECT_EQ(s->legs[2].strategy_id, 0);
  stampStrategyId(nullptr, 5);  // nothing
}

TEST(StrategyStamp, NoLegsChangesOnlyTheStrategyFields) {
  auto s = std::make_unique<FutureStrategy>();
  s->leg_count = 0;
  stampStrategyId(s.get(), 9);
  EXPECT_EQ(s->id, 9);
  for (const auto& leg : s->legs) EXPECT_EQ(leg.strategy_id, 0);
}

TEST(MultilegLegWire, CopiesEveryFieldAndCutsTheTexts) {
  // Six 32-bit integers fill bytes 0 to 23, three 8-byte values start at 24, 32 and 40, then come
  // 33 bytes of contract and 128 of name. The multiplier is an integer here and becomes a double
  // in the leg.
  unsigned char w[kMultilegLegWireSize];
  std::memset(w, 0, sizeof w);
  const int32_t ints[6] = {3, 2, -1, 4, 1, 2};
  std::memcpy(w, ints, sizeof ints);
  const double strike = 3.25, tick = 0.0001;
  const int64_t mult = 10000;
  std::memcpy(w + 24, &strike, 8);
  std::memcpy(w + 32, &mult, 8);
  std::memcpy(w + 40, &tick, 8);
  std::memset(w + 48, 'c', 33);   // no terminator inside the field
  std::memset(w + 81, 'n', 128);  // likewise
  tillerbay::ZRContractLeg leg;
  copyMultilegLegFromWire(leg, w);
  EXPECT_EQ(leg.sequence, 3);
  EXPECT_EQ(leg.contractType, 2);
  EXPECT_EQ(leg.direction, -1);
  EXPECT_EQ(leg.num, 4);
  EXPECT_EQ(leg.cp, 1);
  EXPECT_EQ(leg.priceMode, 2);
  EXPECT_DOUBLE_EQ(leg.strike, 3.25);
  EXPECT_DOUBLE_EQ(leg.multiplier, 10000.0);
  EXPECT_DOUBLE_EQ(leg.minTick, 0.0001);
  // Each text gives up its last byte to the terminator: 33 becomes 32 and 128 becomes 127.
  EXPECT_EQ(std::strlen(leg.contract), 32u);
  EXPECT_EQ(std::strlen(leg.contractName), 127u);
}

}  // namespace
