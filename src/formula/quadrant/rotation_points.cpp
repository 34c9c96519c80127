/*
 * Turns closing prices into strength and momentum points and chooses which of them are plotted.
 * collectRrgItems filters the favourites, gets bars through a callback and runs rotationPoints on
 * each; rrgHeadIndex and rrgTrailStart then define the visible stretch that rrgPlotRange measures.
 * The painter uses the same two helpers, so changing either moves both the drawing and its range.
 */
#include "formula/quadrant/rotation_points.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "app/task_cancel.h"
#include "backend/favorite_commands.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/phi_smoother_core.h"

namespace tillerbay {

const char* const kRrgQueryFailedText = "自选列表查询失败";
const char* const kRrgNoContractText = "自选列表没有可用的期货合约(单腿且K线足够)";

namespace {

constexpr std::int32_t kDayPeriod = 16;
constexpr std::int32_t kFuturesType = 2;

bool valid(double v) { return !std::isnan(v); }

std::string lowerCode(const char* code, std::size_t capacity) {
    // The bounded length copes with a code that fills its array without a terminator. The unsigned
    // char cast below is needed because tolower is undefined for negative values other than EOF.
    std::string out(code, strnlen(code, capacity));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::vector<RrgPoint> rotationPoints(const std::vector<std::int32_t>& times, const std::vector<double>& closes) {
    std::vector<RrgPoint> points;
    const std::int32_t count = static_cast<std::int32_t>(std::min(times.size(), closes.size()));
    if (count == 0) return points;
    PhiSmootherCore core;
    core.lengths = {kRrgFastLength, kRrgSlowLength};
    core.lengthCount = 2;
    core.colours = colourGradient(2, core.colours.front(), core.colours.back());
    {
        const ZRXYDataSeries close("close", kDayPeriod, count, times.data(), closes.data());
        core.calculate(close);
    }
    if (core.smooth.size() < 2 || !core.smooth[0] || !core.smooth[1]) return points;
    const ZRXYDataSeries& fast = *core.smooth[0];
    const ZRXYDataSeries& slow = *core.smooth[1];
    const std::int32_t n = std::min(fast.count(), slow.count());
    // NaN marks bars without a usable ratio, so indexes stay aligned with the bars. The lower
    // bound of 0 keeps a negative count from becoming a huge size.
    std::vector<double> ratio(static_cast<std::size_t>(std::max(n, 0)), std::nan(""));
    for (std::int32_t j = 0; j < n; ++j) {
        const double f = fast.values[j], s = slow.values[j];
        // The slow value must be positive, which also rules out division by zero. A fast value of
        // 102 over a slow value of 100 gives 102.
        if (valid(f) && valid(s) && s > 0) ratio[static_cast<std::size_t>(j)] = f * 100 / s;
    }
    // Starting at the lag keeps j - kRrgMomentumLag from going below 0. A ratio of 99 now and 110
    // five bars earlier gives a momentum of 90.
    for (std::int32_t j = kRrgMomentumLag; j < n; ++j) {
        const double before = ratio[static_cast<std::size_t>(j - kRrgMomentumLag)];
        const double now = ratio[static_cast<std::size_t>(j)];
        if (!valid(before) || !(before > 0) || !valid(now)) continue;
        points.push_back(RrgPoint{fast.times[j], now, now * 100 / before});
    }
    // fast and slow refer to series held by the core, so it is reset only after their last use.
    core.reset();
    return points;
}

RrgResult collectRrgItems(const std::vector<QKFavoriteContract>& favourites, const RrgDayBarSource& dayBars) {
    RrgResult result;
    std::set<std::string> seen;
    for (const QKFavoriteContract& entry : favourites) {
        // The limit counts items made, not favourites visited, so skipped contracts do not use up
        // places.
        if (static_cast<int>(result.items.size()) >= kRrgMaxItems) break;
        if (qk_task_cancel::isCancelled()) break;
        if (entry.contractType != kFuturesType || entry.isMultiLeg != 0) continue;
        std::string code = lowerCode(entry.contract, sizeof entry.contract);
        // The code is recorded before its bars are requested, so a contract that fails a later
        // check is not loaded again for a duplicate entry.
        if (code.empty() || !seen.insert(code).second) continue;
        const std::optional<KlineBarSeries> bars = dayBars ? dayBars(code) : std::nullopt;
        if (!bars || static_cast<int>(bars->bars.size()) < kRrgMinBars) continue;
        std::vector<std::int32_t> times;
        std::vector<double> closes;
        times.reserve(bars->bars.size());
        closes.reserve(bars->bars.size());
        for (const KlineBar& bar : bars->bars) {
            times.push_back(static_cast<std::int32_t>(bar.time));
            closes.push_back(bar.close);
        }
        std::vector<RrgPoint> points = rotationPoints(times, closes);
        // Enough bars do not ensure enough points, since bars without a valid ratio or lagged
        // ratio yield none.
        if (static_cast<int>(points.size()) < kRrgMinPoints) continue;
        result.items.push_back(RrgItem{std::move(code), std::move(points)});
    }
    if (result.items.empty() && result.message.empty()) result.message = kRrgNoContractText;
    return result;
}

int rrgHeadIndex(const RrgItem& item, std::int32_t anchor) {
    const int n = static_cast<int>(item.points.size());
    // An anchor of 0 or less means the latest point; an item without points gives -1 here too.
    if (anchor <= 0) return n - 1;
    // Searching from the end finds the latest match in bar order: for times 10, 20, 30 an anchor
    // of 25 gives index 1, and an anchor of 5 gives -1.
    for (int i = n - 1; i >= 0; --i)
        if (item.points[static_cast<std::size_t>(i)].time <= anchor) return i;
    return -1;
}

// A head of 20 starts the trail at 9, which makes 12 points; a head of 3 starts it at 0.
int rrgTrailStart(int head) { return std::max(0, head - (kRrgTrailPoints - 1)); }

std::optional<RrgPlotRange> rrgPlotRange(const std::vector<RrgItem>& items, std::int32_t anchor) {
    bool any = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (const RrgItem& item : items) {
        const int head = rrgHeadIndex(item, anchor);
        if (head < 0) continue;
        for (int i = rrgTrailStart(head); i <= head; ++i) {
            const RrgPoint& p = item.points[static_cast<std::size_t>(i)];
            // The first point seeds all four limits; otherwise their initial zeros would stretch
            // the range.
            if (!any) {
                xmin = xmax = p.ratio;
                ymin = ymax = p.momentum;
                any = true;
            }
            xmin = std::min(xmin, p.ratio);
            xmax = std::max(xmax, p.ratio);
            ymin = std::min(ymin, p.momentum);
            ymax = std::max(ymax, p.momentum);
        }
    }
    if (!any) return std::nullopt;
    // Values from 101 to 105 become 100 to 105, and the margin of 0.6 gives 99.4 to 105.6. If all
    // values are 100 the margin is 0.5, so the range never has zero width.
    auto widen = [](double lo, double hi, double& outLo, double& outHi) {
        const double a = std::min(lo, 100.0), b = std::max(hi, 100.0);
        const double margin = std::max(0.5, (b - a) * 0.12);
        outLo = a - margin;
        outHi = b + margin;
    };
    RrgPlotRange range;
    widen(xmin, xmax, range.xlo, range.xhi);
    widen(ymin, ymax, range.ylo, range.yhi);
    return range;
}

}  // namespace tillerbay
