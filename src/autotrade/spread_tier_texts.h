#pragma once
// The stored texts of a spread market maker: its tier table ("tiers_content") and its statistics
// ("stats_content"), written and read back.

#include <cstdint>
#include <string>

namespace tillerbay {

inline constexpr int kSpreadTierCount = 12;

// One price tier on the spread.
struct SpreadTier {
    std::int8_t direction = 0;  // 1 buy the spread, -1 sell it, 0 an unconfigured slot
    std::uint8_t enabled = 1;
    std::int32_t maxPosition = 0;
    std::int32_t takeProfitTicks = 0;
    std::int32_t roundRuleTicks = 0;
    double price = 0.0;
};

struct SpreadTierTable {
    SpreadTier tiers[kSpreadTierCount];
    std::int32_t count = 0;
};

// Counters and totals of the fills and cancellations, per leg and for the day.
struct SpreadTierStatistics {
    // Orders of leg A and B, orders with fills of A and B, cancellations while opening of A and B,
    // cancellations while closing of A and B.
    std::int32_t counters[8] = {};
    double slippageA = 0.0, slippageB = 0.0;  // ticks
    double realisedProfit = 0.0;
    double fees = 0.0;
    std::int32_t tradedVolume = 0;
    double lastOpenSpread = 0.0, lastCloseSpread = 0.0;
    char tradingDay[9] = {};
};

// "%d,%.10g,%d,%d,%d,%d;" per tier, stopping before a group that would pass 1,023 characters.
std::string formatSpreadTiers(const SpreadTierTable& table);
// Groups while each gives all six values and is followed by ";" (a last one without ";" is still
// taken); at most 12. The slots past the count are reset.
SpreadTierTable parseSpreadTiers(const std::string& text);
std::string formatSpreadStatistics(const SpreadTierStatistics& statistics);
// Version 1 with all 17 fields, else all zero. A day of "0" or empty stays empty.
SpreadTierStatistics parseSpreadStatistics(const std::string& text);

}  // namespace tillerbay
