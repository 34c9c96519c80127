#pragma once
// The option chain the overview's views are drawn from: three expiries of rb with their states set
// by hand — the first with a live and a previous-day smile over a delta band, open interest on its
// calls and puts, the second with a low-coverage smile and no previous day, the third without a valid
// smile.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "options/chain/option_chain.h"

namespace vol_fixture {

inline double smile(double K, double shift) {
    const double m = (K - 3500) / 400;
    return 20 + shift - 4 * m + 6 * m * m;
}

inline options::SmileFit fit(double shift, double coverage) {
    options::SmileFit f;
    f.valid = true;
    f.coverage = coverage;
    f.atmVol = smile(3500, shift);
    f.skew = 2 * (smile(3450, shift) - smile(3550, shift));
    for (double K = 3200; K <= 3800; K += 20) f.curve.push_back({K, smile(K, shift)});
    for (double K = 3200; K <= 3800; K += 100) f.gridVols.push_back({K, smile(K, shift)});
    return f;
}

struct VolChain {
    std::vector<std::unique_ptr<tillerbay::ZRContract>> underlyings;
    options::OptionChain chain;

    VolChain() {
        const char* months[] = {"2504", "2505", "2506"};
        for (const char* month : months) {
            auto u = std::make_unique<tillerbay::ZRContract>((std::string("rb") + month).c_str(), tillerbay::kContractFuture);
            std::strcpy(u->contractMonth, month);
            chain.underlyings.push_back(u.get());
            underlyings.push_back(std::move(u));
        }
        options::DynamicSkewState& a = chain.statesByKey["2504"];
        a.live = fit(0, 0.9);
        a.previousDay = fit(1.5, 0.9);
        a.daysToExpiry = 35;
        a.hasBand = true;
        a.bandLow = 3300;
        a.bandHigh = 3700;
        options::DynamicSkewState& b = chain.statesByKey["2505"];
        b.live = fit(-1, 0.5);
        b.daysToExpiry = 66;
        options::DynamicSkewState& c = chain.statesByKey["2506"];
        c.daysToExpiry = 97;
        // Open interest at five strikes of the first expiry, the 3700 put missing.
        int oi = 1200;
        for (double K = 3300; K <= 3700; K += 100, oi += 900) {
            for (int cp : {1, -1}) {
                if (cp == -1 && K == 3700) continue;
                const std::string code = "rb2504" + std::string(cp == 1 ? "C" : "P") + std::to_string(static_cast<int>(K));
                auto o = std::make_unique<tillerbay::ZRContract>(code.c_str(), tillerbay::kContractFutureOption);
                o->strikePrice = K;
                o->callOrPut = cp;
                QKTick tick{};
                std::strncpy(tick.instrumentId, code.c_str(), sizeof tick.instrumentId - 1);
                tick.openInterest = cp == 1 ? oi : 9000 - oi;
                tick.openInterestDelta = cp == 1 ? 300 : -200;
                chain.quotesByCode[code] = tick;
                (cp == 1 ? chain.callsByKey : chain.putsByKey)["2504"].push_back(std::move(o));
            }
        }
    }
};

}  // namespace vol_fixture
