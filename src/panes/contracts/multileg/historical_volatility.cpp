/*
 * Computes a volatility from a close series and keeps one result per code in a mutex-guarded map.
 * A request looks the code up under the lock, lets go of it for the load and the calculation, then
 * takes it again to store the result. Because of that gap two threads can compute the same code at
 * once, and the insertion settles which value stays.
 */
#include "panes/contracts/multileg/historical_volatility.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace multileg {

namespace {

constexpr std::size_t kWindowCloses = 21;
constexpr double kSqrtTradingDays = 15.874507866387544;  // sqrt(252)

// djb2 over the code's bytes.
struct CodeHash {
    std::size_t operator()(const std::string& code) const {
        std::size_t h = 5381;
        for (unsigned char c : code) {
            h = h * 33 + c;
        }
        return h;
    }
};

struct VolatilityCache {
    std::mutex mutex;
    std::unordered_map<std::string, double, CodeHash> values;
};

VolatilityCache& volatilityCache() {
    static VolatilityCache cache;
    return cache;
}

}  // namespace

double historicalVolatility(const std::vector<double>& closes) {
    const std::size_t first = closes.size() > kWindowCloses ? closes.size() - kWindowCloses : 0;
    std::vector<double> returns;
    // Each return needs the close before it, so the loop starts one past `first`: with 30 closes
    // `first` is 9, i runs from 10 to 29, and 20 returns come out.
    for (std::size_t i = first + 1; i < closes.size(); ++i) {
        returns.push_back(std::log(closes[i] / closes[i - 1]));
    }
    const std::size_t m = returns.size();
    // A single return would make the divisor m - 1 below zero.
    if (m < 2) {
        return 0.0;
    }
    double sum = 0.0;
    for (double r : returns) sum += r;
    const double mean = sum / static_cast<double>(m);
    double squares = 0.0;
    for (double r : returns) squares += (r - mean) * (r - mean);
    return std::sqrt(squares / static_cast<double>(m - 1)) * kSqrtTradingDays;
}

double cachedHistoricalVolatility(const std::string& underlying, const DailyCloseLoader& load) {
    VolatilityCache& cache = volatilityCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        const auto found = cache.values.find(underlying);
        if (found != cache.values.end()) {
            return found->second;
        }
    }
    // Loading downloads bars; it runs outside the lock so other underlyings are not held up.
    const std::optional<std::vector<double>> closes = load ? load(underlying) : std::nullopt;
    if (!closes) {
        return 0.0;
    }
    const double volatility = historicalVolatility(*closes);
    std::lock_guard<std::mutex> lock(cache.mutex);
    // emplace leaves an entry that another thread stored meanwhile untouched and returns that one,
    // so both callers answer the same number.
    return cache.values.emplace(underlying, volatility).first->second;
}

void clearHistoricalVolatilityCache() {
    VolatilityCache& cache = volatilityCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.values.clear();
}

}  // namespace multileg
