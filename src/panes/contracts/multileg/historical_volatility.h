#pragma once
// The annualised historical volatility of an underlying from its daily closes, and the process-wide
// cache that keeps one value per underlying code for the rest of the process. Job threads fill and
// read the cache; it is safe to use from any thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace multileg {

// The sample standard deviation of the log returns of the last 21 closes (20 returns; fewer with a
// shorter series), times the square root of 252. 0 with fewer than two returns.
double historicalVolatility(const std::vector<double>& closes);

// Closes of the underlying's day bars, oldest first; nullopt when they could not be downloaded or read.
using DailyCloseLoader = std::function<std::optional<std::vector<double>>(const std::string& underlying)>;

// The cached volatility of `underlying`, loading and computing it on the first request. A failed load
// is not cached (the next request tries again) and answers 0.
double cachedHistoricalVolatility(const std::string& underlying, const DailyCloseLoader& load);

// Forgets every cached value (tests start from an empty cache).
void clearHistoricalVolatilityCache();

}  // namespace multileg
