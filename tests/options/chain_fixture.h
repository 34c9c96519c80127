#pragma once
// An option chain built by hand: one futures underlying with calls and puts priced from a known
// smile, with day bars and quotes.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/china_time.h"
#include "options/chain/option_chain.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"

namespace chain_fixture {

// Day bars at 15:00 China time; the options expire on Friday 2025-03-21.
inline std::int64_t dayBar(int y, int m, int d) { return makeTimeAtZone(y, m, d, 15, 0, 0, kChinaZoneOffset); }
inline const std::int32_t kExpiry = static_cast<std::int32_t>(dayBar(2025, 3, 21));

inline double smileVol(double K, double S) {
    const double m = std::log(K / S);
    return 0.2 - 0.1 * m + 0.8 * m * m;
}

inline double optionPrice(int cp, double S, double K, double T, double vol, double r = 0.02) {
    options::BlackScholesModel m{};
    m.S = S;
    m.K = K;
    m.r = r;
    m.q = r;
    m.sigma = vol;
    m.T = T;
    return m.price(cp, S, K, T, r, vol);
}

inline std::unique_ptr<tillerbay::ZRContract> option(int cp, double K, std::int32_t expiry = kExpiry) {
    const std::string code = "rb2504" + std::string(cp == 1 ? "C" : "P") + std::to_string(static_cast<int>(K));
    auto contract = std::make_unique<tillerbay::ZRContract>(code.c_str(), tillerbay::kContractFutureOption);
    contract->strikePrice = K;
    contract->callOrPut = cp;
    contract->expireDate = expiry;
    return contract;
}

struct Chain {
    tillerbay::ZRContract underlying{"rb2504", tillerbay::kContractFuture};
    options::OptionChain chain;

    // Strikes first + step * i; the underlying's bars and the options' bars at the given times, all
    // priced from the smile around S.
    Chain(double first, double step, int count, double S, const std::vector<std::int64_t>& barTimes) {
        std::strcpy(underlying.contractMonth, "2504");
        chain.underlyings.push_back(&underlying);
        auto& calls = chain.callsByKey["2504"];
        auto& puts = chain.putsByKey["2504"];
        for (int i = 0; i < count; ++i) {
            calls.push_back(option(1, first + step * i));
            puts.push_back(option(-1, first + step * i));
        }
        auto series = std::make_unique<KlineBarSeries>();
        for (std::int64_t t : barTimes) {
            series->bars.push_back({t, S, S, S, S, 1});
        }
        chain.seriesByCode["2504"] = options::toBarSeries(*series);
        for (const auto* list : {&calls, &puts}) {
            for (const auto& o : *list) {
                auto bars = std::make_unique<KlineBarSeries>();
                for (std::int64_t t : barTimes) {
                    const double T = options::yearFractionToExpiry(t, o->expireDate);
                    const double p = optionPrice(o->callOrPut, S, o->strikePrice, T, smileVol(o->strikePrice, S));
                    bars->bars.push_back({t, p, p, p, p, 1});
                }
                chain.seriesByCode[o->contract] = options::toBarSeries(*bars);
            }
        }
    }

    // Quotes of every option priced at T from the smile around S, received at `received`.
    void quote(double S, double T, std::int64_t received) {
        for (const auto* list : {&chain.callsByKey["2504"], &chain.putsByKey["2504"]}) {
            for (const auto& o : *list) {
                QKTick tick{};
                std::strncpy(tick.instrumentId, o->contract, sizeof tick.instrumentId - 1);
                tick.lastPrice = optionPrice(o->callOrPut, S, o->strikePrice, T, smileVol(o->strikePrice, S));
                tick.preClosePrice = tick.lastPrice;
                tick.receiveTimeSec = received;
                chain.quotesByCode[o->contract] = tick;
            }
        }
    }
};

}  // namespace chain_fixture
