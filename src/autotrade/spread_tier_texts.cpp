/*
 * Writes a spread market maker's tier table and statistics as compact text and reads them back.
 * Each format function has a parse function that must accept the same field order, so a change on
 * one side needs the same change on the other. Tiers are read group by group and keep what came
 * before a bad group, while statistics are taken whole or not at all.
 */
#include "autotrade/spread_tier_texts.h"

#include <cstdio>
#include <cstring>

namespace tillerbay {

std::string formatSpreadTiers(const SpreadTierTable& table) {
    std::string out;
    const int count = table.count < 0 ? 0 : (table.count > kSpreadTierCount ? kSpreadTierCount : table.count);
    for (int i = 0; i < count; ++i) {
        const SpreadTier& t = table.tiers[i];
        char group[128];
        const int n = std::snprintf(group, sizeof group, "%d,%.10g,%d,%d,%d,%d;", static_cast<int>(t.direction), t.price,
                                    t.maxPosition, t.takeProfitTicks, t.roundRuleTicks, t.enabled != 0 ? 1 : 0);
        // Whole groups are appended, so the text never ends inside a tier. A group is at most 61
        // characters long, so twelve tiers need at most 732.
        if (n < 0 || out.size() + static_cast<std::size_t>(n) > 1023) break;
        out += group;
    }
    return out;
}

SpreadTierTable parseSpreadTiers(const std::string& text) {
    SpreadTierTable table;
    const char* p = text.c_str();
    while (table.count < kSpreadTierCount) {
        int direction = 0, maxPosition = 0, takeProfit = 0, rule = 0, enabled = 0, used = 0;
        double price = 0;
        // %n is not counted in the result, so 6 means that the six values were read. For
        // "1,12.5,3,2,0,1;" used becomes 14, which leaves p on the semicolon.
        if (std::sscanf(p, "%d,%lf,%d,%d,%d,%d%n", &direction, &price, &maxPosition, &takeProfit, &rule, &enabled,
                        &used) != 6)
            break;
        SpreadTier& t = table.tiers[table.count++];
        t.direction = static_cast<std::int8_t>(direction > 0 ? 1 : (direction < 0 ? -1 : 0));
        t.price = price;
        t.maxPosition = maxPosition;
        t.takeProfitTicks = takeProfit;
        t.roundRuleTicks = rule;
        t.enabled = enabled != 0 ? 1 : 0;
        p += used;
        if (*p != ';') break;
        ++p;
    }
    return table;
}

std::string formatSpreadStatistics(const SpreadTierStatistics& s) {
    char text[512];
    // The leading 1 is the format version. An empty day is written as "0" because %15s needs at
    // least one character; without it the reader would count 16 fields and return zeros.
    std::snprintf(text, sizeof text, "1|%d|%d|%d|%d|%d|%d|%d|%d|%.6g|%.6g|%.6g|%.6g|%d|%.10g|%.10g|%s", s.counters[0],
                  s.counters[1], s.counters[2], s.counters[3], s.counters[4], s.counters[5], s.counters[6],
                  s.counters[7], s.slippageA, s.slippageB, s.realisedProfit, s.fees, s.tradedVolume, s.lastOpenSpread,
                  s.lastCloseSpread, s.tradingDay[0] != '\0' ? s.tradingDay : "0");
    return text;
}

SpreadTierStatistics parseSpreadStatistics(const std::string& text) {
    SpreadTierStatistics s;
    int version = 0;
    char day[16] = {};
    const int fields = std::sscanf(text.c_str(), "%d|%d|%d|%d|%d|%d|%d|%d|%d|%lf|%lf|%lf|%lf|%d|%lf|%lf|%15s", &version,
                                   &s.counters[0], &s.counters[1], &s.counters[2], &s.counters[3], &s.counters[4],
                                   &s.counters[5], &s.counters[6], &s.counters[7], &s.slippageA, &s.slippageB,
                                   &s.realisedProfit, &s.fees, &s.tradedVolume, &s.lastOpenSpread, &s.lastCloseSpread, day);
    if (fields != 17 || version != 1) return SpreadTierStatistics{};
    if (day[0] != '\0' && std::strcmp(day, "0") != 0) std::snprintf(s.tradingDay, sizeof s.tradingDay, "%.8s", day);
    return s;
}

}  // namespace tillerbay
