/*
 * Spreads the volume of a range of bars over equal price levels and finds the largest level total,
 * by which the drawing scales its bars. A build first clears the old profile, then sizes the
 * levels, sums the shares in a local array and finally publishes the totals. A process-wide switch
 * adds a trace line at the end of each build.
 */
#include "chart/model/overlays/volume_profile_core.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <vector>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/trace_print.h"

namespace tillerbay {

namespace {

std::atomic<bool> g_diagnostics{false};

// The integer part of a real as a 32-bit integer; values outside the range (and NaN) give INT_MIN, so
// that the level test fails for them.
int32_t truncated(double v) {
  // The limits are one wider than the type because the cast drops the fraction: 2147483647.9 still
  // fits.
  if (!(v > static_cast<double>(INT_MIN) - 1 && v < static_cast<double>(INT_MAX) + 1)) return INT_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

void setVolumeProfileDiagnostics(bool on) { g_diagnostics.store(on, std::memory_order_relaxed); }
bool volumeProfileDiagnostics() { return g_diagnostics.load(std::memory_order_relaxed); }

void VolumeProfileCore::buildProfile(const ZROHLCDataSerial& bars, int32_t first, int32_t last, double tick,
                                     double upper, double lower) {
  // Cleared before the argument checks, so a rejected build leaves an empty profile and not the
  // previous one.
  levels.reset();
  m_size = 0;
  maxLevelVolume = 0;
  upperPrice = upper;
  lowerPrice = lower;
  levelHeight = tick;
  if (bars.count() == 0 || !(tick > 0) || !(upper > lower)) return;
  // The top price needs a level of its own: 100 to 101 with a tick of 0.25 gives c = 4 and five
  // levels.
  const int32_t c = truncated((upper - lower) / tick);
  // INT_MAX is refused because c + 1 would overflow.
  if (c < 0 || c == INT_MAX) return;
  m_size = c + 1;
  if (m_size > kMaxLevels) {
    // Rounds up to the number of ticks per level that keeps within the limit. For c = 500, k = 740
    // / 240 = 3 and the profile has 166 + 1 = 167 levels. The sum is 64-bit because c may be close
    // to INT_MAX.
    const int64_t k = (static_cast<int64_t>(c) + kMaxLevels) / kMaxLevels;
    levelHeight = static_cast<double>(k) * tick;
    m_size = truncated((upper - lower) / levelHeight) + 1;
  }
  levels = std::make_unique<VolumeProfileLevel[]>(static_cast<size_t>(m_size));
  // The sums are made in a plain array and each level's total published with one atomic store: no
  // other thread builds the same core, and a reader never sees a half-written total.
  std::vector<int64_t> sums(static_cast<size_t>(m_size), 0);
  const int32_t count = bars.count();
  int32_t maxBar = -1;
  for (int32_t i = std::max(first, 0); i <= last && i < count; ++i) {
    const double high = bars.highs[i], low = bars.lows[i];
    const double g = (low - lowerPrice) / levelHeight;
    const int32_t spans = truncated((high - low) / levelHeight);
    if (spans == INT_MIN || spans == INT_MAX) continue;
    const int32_t n = spans + 1;
    // A bar of volume 100 that touches three levels adds 33 to each.
    const int64_t share = static_cast<int64_t>(static_cast<double>(bars.volumes[i]) / n);
    const int32_t base = truncated(g);
    if (base == INT_MIN) continue;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t t = static_cast<int64_t>(base) + j;
      // The part of a bar outside the range is dropped; its share is not given to the remaining
      // levels.
      if (t < 0 || t >= m_size) continue;
      VolumeProfileLevel& level = levels[static_cast<size_t>(t)];
      // Level 0 keeps index 0 and so is filled in again by each bar, with the same values. A level
      // that no bar reaches keeps price 0.
      if (level.levelIndex == 0) {
        level.levelIndex = truncated(g + j);
        level.price = level.levelIndex * levelHeight + lowerPrice;
      }
      sums[static_cast<size_t>(t)] += share;
    }
    if (maxBar < 0 || bars.volumes[i] > bars.volumes[maxBar]) maxBar = i;
  }
  int32_t maxLevel = -1;
  for (int32_t t = 0; t < m_size; ++t) {
    const int64_t v = sums[static_cast<size_t>(t)];
    std::atomic_ref<int64_t>(levels[static_cast<size_t>(t)].volume).store(v, std::memory_order_relaxed);
    // On a tie the lowest level stays the maximum.
    if (v > maxLevelVolume) {
      maxLevelVolume = v;
      maxLevel = t;
    }
  }
  if (!volumeProfileDiagnostics()) return;
  const auto timeOf = [&](int32_t i) { return i >= 0 && i < count ? static_cast<long>(bars.times[i]) : -1L; };
  TracePrint("[DIAG-VP] init size=%d maxLevelVol=%f maxLevelPrice=%f | maxBar x=%ld vol=%f H=%f L=%f | beginX=%ld endX=%ld\n",
             m_size, static_cast<double>(maxLevelVolume), maxLevel >= 0 ? levels[static_cast<size_t>(maxLevel)].price : 0.0,
             timeOf(maxBar), maxBar >= 0 ? static_cast<double>(bars.volumes[maxBar]) : 0.0,
             maxBar >= 0 ? bars.highs[maxBar] : 0.0, maxBar >= 0 ? bars.lows[maxBar] : 0.0, timeOf(first), timeOf(last));
}

}  // namespace tillerbay
