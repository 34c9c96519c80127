#pragma once
// Recorded bid/ask ticks of the market-data service's back-test feed, as its binary frame carries them
// (20 bytes a record, little-endian).

#include <cstdint>
#include <vector>

struct BacktestTick {
    std::int32_t tradingDay = 0;  // YYYYMMDD
    std::int32_t time = 0;        // HHMMSSmmm; from 20:00:00.000 on it belongs to the next trading day
    float bid = 0;
    float ask = 0;
    std::uint16_t bidVolume = 0;
    std::uint16_t askVolume = 0;
};

struct BacktestTickSet {
    bool ok = false;
    std::int32_t headerValue = 0;  // carried with the ticks, not interpreted
    std::vector<BacktestTick> ticks;
};
