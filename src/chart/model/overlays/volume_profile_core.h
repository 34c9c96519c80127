#pragma once
// VolumeProfileCore: the volume-by-price profile of a range of bars. The price range is cut into at
// most 240 equal levels (one tick each, or whole multiples of the tick when more would be needed) and
// every bar's volume is spread evenly over the levels between its low and its high (the remainder of
// the division is dropped). One core per volume-profile drawing, rebuilt whole by each build under the
// chart model's series mutex; the drawing fills the pixel fields before it renders.

#include <cstdint>
#include <memory>

namespace tillerbay {

class ZROHLCDataSerial;

struct VolumeProfileLevel {
  double price = 0;        // lower price of the level
  int32_t levelIndex = 0;  // 0 until the level first receives volume
  int64_t volume = 0;
  float pixelY = 0;
};

class alignas(64) VolumeProfileCore {
 public:
  static constexpr int32_t kMaxLevels = 240;

  // Replaces the levels with those of bars first..last of `bars` over [lower, upper]. A series without
  // bars, upper <= lower or a tick <= 0 (or NaN) leaves no levels.
  void buildProfile(const ZROHLCDataSerial& bars, int32_t first, int32_t last, double tick, double upper, double lower);

  double levelHeight = 0;
  int32_t m_size = 0;
  double upperPrice = 0;
  double lowerPrice = 0;
  int64_t maxLevelVolume = 0;
  double levelHalfPixels = 0;
  std::unique_ptr<VolumeProfileLevel[]> levels;
};

// Turns the profile's build trace on or off (off by default).
void setVolumeProfileDiagnostics(bool on);
bool volumeProfileDiagnostics();

}  // namespace tillerbay
