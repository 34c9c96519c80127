// The payoff curve and the chain's per-second smile update against the work they are made of, timed
// in the same iteration:
// - a 4-leg, 400-sample price curve against 1,600 plain option valuations ("ratio", at most 1.5);
// - updateDynamicSkew for 12 expiries x 40 strikes against the smile fits it runs ("ratio", at most
//   1.2; "ms_per_update", under 8).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "options/chain/chain_measures.h"
#include "options/payoff/payoff_model.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "shared/records/contract_trade_info.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs each option computation next to a loop of its own building blocks and sums the two times
// separately, so the ratio is one of totals, not a mean of ratios. Inputs are synthetic: quotes
// are priced from chosen volatilities and expiries hang on one fixed instant. The payoff half
// gives a four-leg combination to a model and recomputes it before building curves. The chain half
// fills a chain and keeps its live quotes a second time as plain rows, from which the fits are
// repeated without the chain.
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Fixed instead of read from the clock, so that times to expiry, and the prices made from them,
// are the same in every run.
const std::int64_t kNow = makeTimeAtZone(2026, 3, 2, 10, 0, 0, kChinaZoneOffset);

// A parabola in log-moneyness, 0.2 at K = S and lowest, about 0.197, at m = 0.0625, so it stays
// positive. K = 3000 with S = 3500 gives m = -0.154 and a volatility of about 0.234. Both
// arguments must be above zero for the logarithm.
double smileVol(double K, double S) {
    const double m = std::log(K / S);
    return 0.2 - 0.1 * m + 0.8 * m * m;
}

// cp is 1 for a call and -1 for a put. The dividend rate q reaches the model only through its
// field; the other inputs are passed as arguments as well.
double price(int cp, double S, double K, double T, double vol) {
    options::BlackScholesModel m{};
    m.S = S;
    m.K = K;
    m.r = m.q = 0.02;
    m.sigma = vol;
    m.T = T;
    return m.price(cp, S, K, T, 0.02, vol);
}

std::unique_ptr<tillerbay::ZRContractLeg> optionLeg(int cp, double K, int direction, double marketPrice) {
    auto info = std::make_shared<ContractTradeInfo>();
    // Fields not set below read as zero. Clearing by bytes works only while the record is plain
    // data; a member that manages memory would be overwritten.
    std::memset(static_cast<void*>(info.get()), 0, sizeof(ContractTradeInfo));
    // For example, cp = 1 and K = 3300 give rb2605C3300; the cast drops any fraction of the
    // strike.
    std::snprintf(info->contract, sizeof info->contract, "rb2605%c%d", cp == 1 ? 'C' : 'P', static_cast<int>(K));
    info->kind = 3;
    info->callOrPut = cp;
    info->strike = K;
    info->expireDate = static_cast<std::int32_t>(kNow + 40 * 86400);
    info->multiplier = 10;
    info->minTick = 1;
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(leg->contract, sizeof leg->contract, "%s", info->contract);
    leg->contractInfo = info;
    leg->direction = direction;
    leg->num = 1;
    leg->price = marketPrice;
    return leg;
}

void BM_PayoffCurveAgainstValuations(benchmark::State& state) {
    options::OptionPayoffModel model;
    model.underlyingPrice = 3500;
    model.valuationTime = static_cast<std::int32_t>(kNow);
    model.createdTime = model.valuationTime;
    const double T = options::yearFractionToExpiry(kNow, kNow + 40 * 86400);
    auto* condor = new tillerbay::ZRContract("condor", tillerbay::kContractFutureOption);
    condor->clearLegs();
    // The three arrays are read by the same index: put 3300 bought, put 3400 sold, call 3600 sold,
    // call 3700 bought.
    const double strikes[] = {3300, 3400, 3600, 3700};
    const int sides[] = {-1, 1, 1, -1};
    const int directions[] = {1, -1, -1, 1};
    for (int i = 0; i < 4; ++i) {
        condor->addLeg(optionLeg(sides[i], strikes[i], directions[i], price(sides[i], 3500, strikes[i], T, 0.2)));
    }
    model.setCombination(condor, nullptr);
    model.recompute();
    double curveSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        // The curve lives to the end of the loop body, so freeing it falls outside both timed
        // stretches.
        options::OwnedCurve curve = model.buildCurve(model.valuationTime);
        benchmark::DoNotOptimize(curve.get());
        curveSeconds += seconds(t0);
        const Clock::time_point t1 = Clock::now();
        // 400 prices times 4 legs. i / 4 moves the price once every four steps and i & 3 picks the
        // leg: i = 7 values strike 3700 at 2505, and the last step reaches 4495.
        for (int i = 0; i < 1600; ++i) {
            options::BlackScholesModel m{};
            m.S = 2500 + 5 * (i / 4);
            m.K = strikes[i & 3];
            m.r = m.q = 0.02;
            m.sigma = 0.2;
            m.T = T;
            benchmark::DoNotOptimize(m.price(sides[i & 3], m.S, m.K, T, 0.02, 0.2));
        }
        plainSeconds += seconds(t1);
    }
    state.counters["ratio"] = curveSeconds / plainSeconds;
}
BENCHMARK(BM_PayoffCurveAgainstValuations)->Unit(benchmark::kMicrosecond);

// Owns the underlyings, while the chain holds plain pointers to them and owns the options. The
// underlyings are declared first so that they outlive the chain. rows and years share one index,
// the expiry.
struct BigChain {
    std::vector<std::unique_ptr<tillerbay::ZRContract>> underlyings;
    options::OptionChain chain;
    std::vector<std::vector<options::SmileQuote>> rows;  // the live rows of each expiry
    std::vector<double> years;

    BigChain() {
        for (int e = 0; e < 12; ++e) {
            auto u = std::make_unique<tillerbay::ZRContract>("rb", tillerbay::kContractFuture);
            // The text also serves as the key for calls and puts, so it has to differ per expiry:
            // e = 0 gives 2604 and e = 11 gives 2615.
            std::snprintf(u->contractMonth, sizeof u->contractMonth, "26%02d", e + 4);
            const std::string key = u->contractMonth;
            const std::int64_t expiry = kNow + (e + 1) * 30LL * 86400;
            // The same T prices the options and is later passed to the fit, so the repeated fits
            // work on prices that match their time to expiry.
            const double T = options::tradingYearFraction(options::ymdOfTime(kNow), options::ymdOfTime(expiry));
            years.push_back(T);
            std::vector<options::SmileQuote> expiryRows;
            for (int i = 0; i < 40; ++i) {
                const double K = 3000 + 25 * i;
                options::SmileQuote row{K, 0, 0};
                for (int cp : {1, -1}) {
                    auto o = std::make_unique<tillerbay::ZRContract>(
                        (key + (cp == 1 ? "C" : "P") + std::to_string(i)).c_str(), tillerbay::kContractFutureOption);
                    o->strikePrice = K;
                    o->callOrPut = cp;
                    o->expireDate = static_cast<std::int32_t>(expiry);
                    QKTick tick{};
                    tick.lastPrice = price(cp, 3500, K, T, smileVol(K, 3500));
                    // With the previous close equal to the last price, the live and previous-day
                    // quotes are identical, which lets the separate fits use one set of rows for
                    // both passes.
                    tick.preClosePrice = tick.lastPrice;
                    tick.receiveTimeSec = kNow;
                    // Stored while o still holds the contract, whose code is the map key; the move
                    // into the chain below leaves o null.
                    chain.quotesByCode[o->contract] = tick;
                    (cp == 1 ? row.call : row.put) = tick.lastPrice;
                    (cp == 1 ? chain.callsByKey : chain.putsByKey)[key].push_back(std::move(o));
                }
                expiryRows.push_back(row);
            }
            rows.push_back(std::move(expiryRows));
            // The plain pointer is taken before the move; in the other order u.get() would give
            // null.
            chain.underlyings.push_back(u.get());
            underlyings.push_back(std::move(u));
        }
    }
};

void BM_DynamicSkewAgainstItsFits(benchmark::State& state) {
    BigChain big;
    double updateSeconds = 0, fitSeconds = 0;
    std::int64_t now = kNow;
    for (auto _ : state) {
        now += 61;  // every pass a smoothing step, a band refresh and a trace line per expiry
        const Clock::time_point t0 = Clock::now();
        options::updateDynamicSkew(big.chain, now);
        updateSeconds += seconds(t0);
        // The same two fits per expiry (live rows and previous-day rows) on their own.
        const Clock::time_point t1 = Clock::now();
        for (std::size_t e = 0; e < big.rows.size(); ++e) {
            // Two passes over 12 expiries make 24 fits of 40 rows for each update.
            for (int pass = 0; pass < 2; ++pass) {
                benchmark::DoNotOptimize(options::fitVolatilitySmile(big.rows[e], big.years[e], 0.02, 0.3, 0.5, 0.05, 1));
            }
        }
        fitSeconds += seconds(t1);
    }
    state.counters["ratio"] = updateSeconds / fitSeconds;
    state.counters["ms_per_update"] = 1e3 * updateSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DynamicSkewAgainstItsFits)->Unit(benchmark::kMillisecond);

}  // namespace
