#pragma once
// The market-data service's binary frame of recorded ticks as the tests' HTTPS server sends it: the
// magic, a version, the record size, a header value, a reserved word, the announced count, then the
// records.

#include <cstdint>
#include <string>
#include <vector>

#include "app/backtest_tick.h"
#include "app/md_http_client.h"

namespace test_http {

inline std::string tickFrame(const std::vector<BacktestTick>& ticks, std::int64_t announce,
                             std::uint32_t magic = kBacktestFrameMagic, std::uint16_t recordSize = 20) {
    std::string f;
    const auto put = [&f](const auto& value) { f.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(magic);
    put(std::uint16_t{0});
    put(recordSize);
    put(std::int32_t{77});
    put(std::int32_t{0});
    put(announce);
    for (const BacktestTick& t : ticks) {
        put(t.tradingDay);
        put(t.time);
        put(t.bid);
        put(t.ask);
        put(t.bidVolume);
        put(t.askVolume);
    }
    return f;
}

}  // namespace test_http
