#pragma once
// The strength and momentum of futures against each other: each contract's daily close runs through
// a fast (3) and a slow (100) Phi smoother; x is the ratio of the fast to the slow line and y the
// momentum of that ratio over five bars, both scaled so that 100 is neutral. The walk over the
// favourites keeps at most 12 single-leg futures that have enough bars, and the plot helpers pick the
// head of each trail for an anchor day and the ranges the plot maps.
//
// Pure computation: no locking, any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/kline_bar_series.h"

struct QKFavoriteContract;

namespace tillerbay {

inline constexpr int kRrgMaxItems = 12;
inline constexpr int kRrgMinBars = 117;
inline constexpr int kRrgMinPoints = 12;
inline constexpr int kRrgTrailPoints = 12;
inline constexpr int kRrgFastLength = 3;
inline constexpr int kRrgSlowLength = 100;
inline constexpr int kRrgMomentumLag = 5;

// "自选列表查询失败", "自选列表没有可用的期货合约(单腿且K线足够)" (UTF-8).
extern const char* const kRrgQueryFailedText;
extern const char* const kRrgNoContractText;

struct RrgPoint {
    std::int32_t time = 0;  // time key of the bar
    double ratio = 0;       // x
    double momentum = 0;    // y
};

struct RrgItem {
    std::string code;  // lower case
    std::vector<RrgPoint> points;  // in bar order
};

struct RrgResult {
    std::vector<RrgItem> items;
    std::string message;  // UTF-8; empty, or why no item was found
};

// The points of one contract's day bars (time keys and closes of equal length).
std::vector<RrgPoint> rotationPoints(const std::vector<std::int32_t>& times, const std::vector<double>& closes);

// The day bars of a lower-case futures code, or none.
using RrgDayBarSource = std::function<std::optional<KlineBarSeries>(const std::string& code)>;

// Walks the favourites in order: single-leg futures (type 2), codes lower-cased and taken once, until
// 12 items were made; a contract without a series, with fewer than 117 bars or fewer than 12 points
// is skipped. Stops between contracts when the job is cancelled. No item gives kRrgNoContractText.
RrgResult collectRrgItems(const std::vector<QKFavoriteContract>& favourites, const RrgDayBarSource& dayBars);

// The index of the item's head: its last point, or with an anchor its last point at or before it;
// -1 when the item is not drawn.
int rrgHeadIndex(const RrgItem& item, std::int32_t anchor);
// The first index of the trail ending at `head` (12 points at most).
int rrgTrailStart(int head);

struct RrgPlotRange {
    double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
};
// The ranges over the drawn trails, widened to hold 100 and by 12 % (at least 0.5) on each side;
// none when no item has a head.
std::optional<RrgPlotRange> rrgPlotRange(const std::vector<RrgItem>& items, std::int32_t anchor);

}  // namespace tillerbay
