// MurmurHash3's finaliser and the parts of it the hash tables take, against values worked out apart
// from the code (fmix64(1) is the published 0xb456bcfc34c2cb2c).

#include <gtest/gtest.h>

#include <cstdint>

#include "core/murmur_mix.h"

namespace {

TEST(MurmurMix, TheFinaliserAndItsPartsGiveTheirKnownValues) {
  const struct {
    uint64_t value, finalised, unfolded, firstRound;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 0xb456bcfc34c2cb2cull, 0xb456bcfc34c2cb2cull, 0xff51afd792fd5b26ull},
      {0x517cc1b727220abfull, 0x7d8fc1cb14a9de26ull, 0x7148b0cdd53d550cull, 0x94ceef8abbc495d1ull},
      {0x0000303134326272ull, 0x2ae8773987248323ull, 0x09eee1f43adb3e4dull, 0x51c7d50f066c1465ull},
      {0x8000000000000005ull, 0x40b992342b6882c6ull, 0xcfc95c22999d90ffull, 0x77edd26ad95d2934ull},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(murmurFinalise64(k.value), k.finalised) << std::hex << k.value;
    EXPECT_EQ(murmurFinaliseUnfolded(k.value), k.unfolded) << std::hex << k.value;
    EXPECT_EQ(murmurFirstRound(k.value), k.firstRound) << std::hex << k.value;
  }
  static_assert(murmurFinalise64(1) == 0xb456bcfc34c2cb2cull, "usable in constant expressions");
}

}  // namespace
