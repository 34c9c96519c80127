#pragma once
// What the indicator renderers read of the built-in studies: the states that the formula and chart
// model layers compute (weighted Bollinger band, KAMA, EMA and XTrend segments, Phi smoother, trend
// channels, clustered SuperTrend, Renko bricks). Those layers fill these records; the renderers only
// turn them into pixels and hold them by weak reference, so a study released meanwhile draws nothing.
// Every series is held shared: a renderer never reads a released one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tillerbay {
class ZROHLCDataSerial;
class ZRXYDataSeries;
}  // namespace tillerbay

namespace chart::engine {

using StudySeries = std::shared_ptr<const tillerbay::ZRXYDataSeries>;

// One trend segment as the studies produce it; the fields the renderers do not read keep their place.
struct TrendSegment {
  int32_t reserved0 = 0;
  int32_t reserved1 = 0;
  int32_t direction = 0;  // 1 up
  int32_t firstBar = 0;
  int32_t lastBar = 0;
  int32_t reserved2 = 0;
  int32_t lastTimeKey = 0;  // time key of the last bar
};

// The studies draw nothing until their result list holds this many entries.
inline constexpr size_t kStudyWarmResults = 8;

struct WtBollCore {
  StudySeries centre, upper2, upper3, down2, down3;
  std::vector<double> results;
};

struct KamaCore {
  StudySeries kama1, kama2;
  std::vector<double> results;
};

struct TrendLine {
  StudySeries series;
  std::vector<TrendSegment> segments;
};

struct EMACore {
  TrendLine lines[2];
};

struct XTrendCore {
  TrendLine line;
};

// A fan of lines; colours[i] is the colour of lines[i] (COLORREF).
struct PhiSmootherCore {
  std::vector<StudySeries> lines;
  std::vector<uint32_t> colours;
};

// Prices of a channel's lines at its start and end time.
struct TrendChannelRecord {
  bool valid = false;
  int32_t startTime = 0;
  int32_t endTime = 0;
  double bandAOuterStart = 0, bandAOuterEnd = 0;
  double bandAInnerStart = 0, bandAInnerEnd = 0;
  double bandBInnerStart = 0, bandBInnerEnd = 0;
  double bandBOuterStart = 0, bandBOuterEnd = 0;
  double middleStart = 0, middleEnd = 0;
};

struct ChannelPivot {
  bool valid = false;
  int32_t timeKey = 0;
  double price = 0;
  int32_t position = 0;  // 1: the label below the point
  int32_t kind = 0;      // non-zero: the second colour
  std::string text;      // GBK
};

struct TrendChannelCore {
  TrendChannelRecord channels[2];
  ChannelPivot pivots[2];
};

struct SupertrendCluster {
  StudySeries band1, band2, trend;
};

struct ClusterAiCore {
  int32_t mode = 0;  // 1: the clusters are drawn
  std::vector<SupertrendCluster> clusters;
  StudySeries trend;  // 1 up
  StudySeries upper, lower, score;
};

// The Renko study of a chart: the brick series, each brick's direction (1 up) and the bricks shown.
struct RenkoStudy {
  std::shared_ptr<const tillerbay::ZROHLCDataSerial> bricks;
  std::vector<int32_t> directions;
  int32_t firstBrick = 0;
  int32_t lastBrick = -1;
};

}  // namespace chart::engine
