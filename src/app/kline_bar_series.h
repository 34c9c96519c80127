#pragma once
// A bar series as the front end's downloads produce it: a name, the chart engine's period code, the
// time-zone offset of its bars and the bars in ascending time. The chart engine's own series type
// lives in a layer above the application shell; it takes these bars over as they stand.
//
// Period codes: 0 tick, 1 to 5 seconds (1, 5, 10, 15, 30 s), 6 to 11 minutes (1, 3, 5, 10, 15, 30),
// 12 to 15 hours (1 to 4), 16 day, 17 week, 18 month, 20 year.

#include <cstdint>
#include <string>
#include <vector>

struct KlineBar {
    std::int64_t time = 0;  // seconds since 1970 (UTC)
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    std::int32_t volume = 0;
};

struct KlineBarSeries {
    std::string name;
    int periodCode = 0;
    std::int64_t zoneOffset = 28'800;  // seconds east of UTC of the bars' wall clock
    std::vector<KlineBar> bars;

    std::size_t size() const noexcept { return bars.size(); }
};

// The length of one bar of an intraday period code in seconds (2 to 15), the day (16) included;
// 0 for the calendar periods (17, 18, 20) and the codes that have no bars (0, 1, 19).
std::int64_t periodSeconds(int periodCode) noexcept;

// The series aggregated to a longer period: per bucket the first open, highest high, lowest low, last
// close and summed volume; the bucket's time is its start (wall-clock aligned by the zone offset).
// Weeks start on Monday. A code that is not longer than the series' own gives a copy.
KlineBarSeries resampleToPeriod(const KlineBarSeries& series, int periodCode);

// Merges `other`'s bars into `into` by time; a bar of `other` replaces one of the same time.
void mergeSeries(KlineBarSeries& into, const KlineBarSeries& other);
