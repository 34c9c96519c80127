/*
 * Computes volatility measures for an option chain from bar series and from live quotes.
 * computeOptionGreeksAt solves each option's volatility at one bar and stores volatility, delta
 * and theta in the contract; delta25Vol then picks its options by those stored deltas, so it has
 * to run later. atmVolAt needs no stored values and works from the closes at one bar.
 * updateDynamicSkew takes the quotes instead, fits a smile per underlying, smooths it over time
 * and leaves the result in the chain's per-key states. Most failed lookups travel as NaN, which
 * callers test for before they calculate.
 */
#include "options/chain/chain_measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/china_time.h"
#include "core/trace_print.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "paperctp/paper_dates.h"

namespace options {

namespace {

using tillerbay::ZRContract;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSolveTolerance = 1e-6;
constexpr std::int64_t kMinuteSeconds = 60;
constexpr double kSmoothing = 0.2;

using tillerbay::ZROHLCDataSerial;

// Returns a borrowed pointer that the chain still owns, or null for an unknown key; closeAt
// accepts that null.
const ZROHLCDataSerial* seriesOf(const OptionChain& chain, const std::string& key) {
    const auto it = chain.seriesByCode.find(key);
    return it == chain.seriesByCode.end() ? nullptr : it->second.get();
}

// The close of the series at the bar at t (at its last bar when `last`); NaN without one.
double closeAt(const ZROHLCDataSerial* series, std::int64_t t, bool last = false) {
    if (series == nullptr || series->count() == 0) {
        return kNaN;
    }
    // With last set, t isn't looked at. Otherwise a negative index means that there is no bar for
    // t.
    const int index = last ? series->count() - 1 : series->indexOf(static_cast<double>(t));
    return index < 0 ? kNaN : series->valueAt(index);
}

const ContractList* listOf(const std::map<std::string, ContractList>& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// For an option on a future the yield equals the rate, so the two cancel in the drift and
// Black-Scholes becomes the Black-76 model. Other options are priced with a yield of 0.
double yieldOf(const ZRContract& option, double r) {
    return option.contractType == tillerbay::kContractFutureOption ? r : 0.0;
}

BlackScholesModel kernelFor(const ZRContract& option, double S, double T, double r, double sigma) {
    BlackScholesModel m{};
    m.S = S;
    m.K = option.strikePrice;
    m.r = r;
    m.sigma = sigma;
    m.T = T;
    m.q = yieldOf(option, r);
    // Comes last because the d terms depend on all the inputs set above.
    m.refreshD();
    return m;
}

double solveVol(const ZRContract& option, double S, double T, double r, double sigma, double price) {
    BlackScholesModel m = kernelFor(option, S, T, r, sigma);
    return m.impliedVolatility(option.callOrPut, price, kSolveTolerance);
}

// Strikes are keyed in thousandths, so tiny floating-point differences don't split one strike into
// two: 2.85 and 2.8500000001 both give 2850. The strike table and the smoothed volatilities share
// this key.
std::int64_t strikeKey(double K) { return std::llround(1000.0 * K); }

}  // namespace

std::unique_ptr<ZROHLCDataSerial> toBarSeries(const KlineBarSeries& bars) {
    const auto n = static_cast<std::int32_t>(bars.bars.size());
    auto series = std::make_unique<ZROHLCDataSerial>(bars.name.c_str(), bars.periodCode, n);
    series->timeZoneOffset = static_cast<std::int32_t>(bars.zoneOffset);
    for (std::int32_t i = 0; i < n; ++i) {
        const KlineBar& b = bars.bars[static_cast<std::size_t>(i)];
        series->setBar(i, static_cast<std::int32_t>(b.time), b.open, b.high, b.low, b.close, b.volume);
    }
    // Runs once all bars are in, so the range covers the whole series.
    series->updateRange();
    return series;
}

// NaN fails both comparisons and is rejected along with zero, negative and huge values.
bool isValidPrice(double x) { return x > 0 && x < 1e9; }

bool isQuoteFresh(const QKTick& tick, std::int64_t newest, std::int64_t maxAge) {
    // A time of 0 on either side means the age is unknown, and the quote then counts as fresh.
    // With a maxAge of 1800 and newest at 10000, a tick from 8200 is still fresh and one from 8199
    // isn't.
    return !(tick.receiveTimeSec != 0 && newest != 0 && newest - tick.receiveTimeSec > maxAge);
}

// Needs the underlying's close at t and at least one call and one put; without them it returns and
// the contracts keep their earlier values. An option without a bar at t is skipped in the same
// way, so its stored Greeks may belong to another time.
void computeOptionGreeksAt(OptionChain& chain, const ZRContract& u, std::int32_t t) {
    const std::string key = chainKeyOf(u);
    const double S = closeAt(seriesOf(chain, key), t);
    if (std::isnan(S)) {
        return;
    }
    const ContractList* calls = listOf(chain.callsByKey, key);
    const ContractList* puts = listOf(chain.putsByKey, key);
    if (calls == nullptr || puts == nullptr || calls->empty() || puts->empty()) {
        return;
    }
    // One expiry, taken from the first call, serves all calls and puts under this key.
    const double T = yearFractionToExpiry(t, calls->front()->expireDate);
    for (const ContractList* list : {calls, puts}) {
        for (const auto& option : *list) {
            const double price = closeAt(seriesOf(chain, option->contract), t);
            if (std::isnan(price)) {
                continue;
            }
            BlackScholesModel m = kernelFor(*option, S, T, chain.rate, chain.defaultVol);
            option->chainIV = m.impliedVolatility(option->callOrPut, price, kSolveTolerance);
            // The model still holds the default volatility after the solve, so the solved one is
            // put in and the d terms are refreshed before delta and theta are read.
            m.sigma = option->chainIV;
            m.refreshD();
            option->chainDelta = m.delta(option->callOrPut);
            option->chainTheta = m.theta(option->callOrPut);
        }
    }
}

// Estimates the volatility at a delta of 0.25 in absolute value, for calls when cp is 1 and for
// puts otherwise. With live set, the underlying's last bar and the options' last quoted prices are
// used; else everything comes from the bars at t. The stored chainDelta values select the pair in
// both modes, and the volatilities are solved anew from the prices.
double delta25Vol(const OptionChain& chain, const ZRContract& u, std::int32_t t, int cp, bool live) {
    const std::string key = chainKeyOf(u);
    const double S = closeAt(seriesOf(chain, key), t, live);
    if (std::isnan(S)) {
        return kNaN;
    }
    // The scan expects call deltas to fall along the list and put deltas to grow in size, as they
    // do when strikes ascend.
    const ContractList* list = listOf(cp == 1 ? chain.callsByKey : chain.putsByKey, key);
    if (list == nullptr) {
        return kNaN;
    }
    // The pair around 0.25: the first option past it with the one before it in the list, else the
    // one nearest to it with the one before that.
    int stop = -1;
    int nearest = -1;
    double nearestDistance = 0;
    for (int i = 0; i < static_cast<int>(list->size()); ++i) {
        const double delta = (*list)[static_cast<std::size_t>(i)]->chainDelta;
        // Zero is treated as a delta that hasn't been computed; counting it would end the scan for
        // calls at once, since 0 is below 0.25.
        if (delta == 0.0) {
            continue;
        }
        const double distance = cp == 1 ? std::fabs(delta - 0.25) : std::fabs(std::fabs(delta) - 0.25);
        if (nearest < 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
        // Call deltas 0.60, 0.40, 0.20 stop at the third, so the pair is the second and third.
        if (cp == 1 ? delta < 0.25 : std::fabs(delta) > 0.25) {
            stop = i;
            break;
        }
    }
    const int pairSecond = stop >= 0 ? stop : nearest;
    const int pairFirst = pairSecond - 1;
    // The first option in the list has no neighbour before it, so a hit there gives no result.
    if (pairSecond < 0 || pairFirst < 0) {
        return kNaN;
    }
    const ZRContract& a = *(*list)[static_cast<std::size_t>(pairFirst)];
    const ZRContract& b = *(*list)[static_cast<std::size_t>(pairSecond)];
    double priceA, priceB;
    if (live) {
        const auto quoteA = chain.quotesByCode.find(a.contract);
        const auto quoteB = chain.quotesByCode.find(b.contract);
        priceA = quoteA == chain.quotesByCode.end() ? kNaN : quoteA->second.lastPrice;
        priceB = quoteB == chain.quotesByCode.end() ? kNaN : quoteB->second.lastPrice;
    } else {
        const ZROHLCDataSerial* seriesA = seriesOf(chain, a.contract);
        const ZROHLCDataSerial* seriesB = seriesOf(chain, b.contract);
        if (seriesA == nullptr || seriesB == nullptr) {
            return kNaN;
        }
        priceA = closeAt(seriesA, t);
        priceB = closeAt(seriesB, t);
    }
    if (std::isnan(priceA) || std::isnan(priceB)) {
        return kNaN;
    }
    const double T = yearFractionToExpiry(t, a.expireDate);
    const double volA = solveVol(a, S, T, chain.rate, chain.defaultVol, priceA);
    const double volB = solveVol(b, S, T, chain.rate, chain.defaultVol, priceB);
    // Equal strikes give nothing to interpolate between, so the plain average is used.
    if (a.strikePrice == b.strikePrice) {
        return (volA + volB) / 2;
    }
    // Blend by how far each option's delta lies from 0.25: for calls the distance below 0.5 - 0.25
    // grows as delta falls, for puts |delta| grows along the list.
    auto value = [cp](const ZRContract& option) {
        return cp == 1 ? 0.5 - option.chainDelta : std::fabs(option.chainDelta);
    };
    const double lo = std::min(value(a), value(b));
    const double hi = std::max(value(a), value(b));
    // Call deltas 0.40 and 0.20 map to 0.10 and 0.30, so w = (0.25 - 0.10) / 0.20 = 0.75 and the
    // second option, nearer to 0.25, weighs more. The clamp stops extrapolation when both lie on
    // one side, and equal deltas get half each.
    const double w = hi > lo ? std::clamp((0.25 - lo) / (hi - lo), 0.0, 1.0) : 0.5;
    return (1 - w) * volA + w * volB;
}

// Averages the call and put volatilities at the underlying's price, each interpolated between the
// two strikes around it. All four options need a bar at t, otherwise the result is NaN.
double atmVolAt(const OptionChain& chain, const ZRContract& u, std::int32_t t) {
    const std::string key = chainKeyOf(u);
    const double S = closeAt(seriesOf(chain, key), t);
    const ContractList* calls = listOf(chain.callsByKey, key);
    const ContractList* puts = listOf(chain.putsByKey, key);
    if (std::isnan(S) || calls == nullptr || puts == nullptr || calls->empty() || puts->empty()) {
        return kNaN;
    }
    // Starts at the last strike, which stays the choice when the price is above all of them.
    std::size_t g = calls->size() - 1;
    for (std::size_t i = 0; i < calls->size(); ++i) {
        if (S <= (*calls)[i]->strikePrice) {
            g = i;
            break;
        }
    }
    // g is the upper strike and g - 1 the lower, so g must be at least 1. The check below then
    // covers lists with a single option, and a put list shorter than the calls. Puts are taken at
    // the same positions as calls, which relies on both lists having the same strike order.
    g = std::max<std::size_t>(g, 1);
    if (g >= calls->size() || g >= puts->size()) {
        return kNaN;
    }
    const ZRContract* four[] = {(*calls)[g - 1].get(), (*calls)[g].get(), (*puts)[g - 1].get(), (*puts)[g].get()};
    double prices[4];
    for (int i = 0; i < 4; ++i) {
        const ZROHLCDataSerial* series = seriesOf(chain, four[i]->contract);
        prices[i] = closeAt(series, t);
        if (series == nullptr || std::isnan(prices[i])) {
            return kNaN;
        }
    }
    const double T = yearFractionToExpiry(t, four[0]->expireDate);
    double vols[4];
    for (int i = 0; i < 4; ++i) {
        vols[i] = solveVol(*four[i], S, T, chain.rate, chain.defaultVol, prices[i]);
    }
    auto blend = [S](const ZRContract& low, const ZRContract& high, double volLow, double volHigh) {
        const double K1 = low.strikePrice;
        const double K2 = high.strikePrice;
        if (K1 == K2) {
            return (volLow + volHigh) / 2;
        }
        // With strikes 100 and 110 and S = 104, w is 0.4, giving 60% of the lower strike's
        // volatility and 40% of the upper's. Outside the two strikes the clamp uses the nearer one
        // alone.
        const double w = std::clamp((S - K1) / (K2 - K1), 0.0, 1.0);
        return (1 - w) * volLow + w * volHigh;
    };
    const double callVol = blend(*four[0], *four[1], vols[0], vols[1]);
    const double putVol = blend(*four[2], *four[3], vols[2], vols[3]);
    return (callVol + putVol) / 2;
}

void updateDynamicSkew(OptionChain& chain) {
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    updateDynamicSkew(chain, now.seconds);
}

void updateDynamicSkew(OptionChain& chain, std::int64_t now) {
    const std::int32_t today = ymdOfTime(now);
    // Both flags are decided once before the loop and the times are stored after it, so all
    // underlyings in a pass are treated alike. After a reset the times are 0, and the first pass
    // counts as due.
    const bool minutePassedEma = now - chain.emaTime >= kMinuteSeconds;
    const bool minutePassedBand = now - chain.bandTime >= kMinuteSeconds;
    for (const ZRContract* u : chain.underlyings) {
        if (u == nullptr) {
            continue;
        }
        const std::string key = chainKeyOf(*u);
        // Stands in for a missing side, so the loops below need no null checks; a chain with only
        // calls or only puts still goes on.
        static const ContractList kNone;
        const ContractList* calls = listOf(chain.callsByKey, key);
        const ContractList* puts = listOf(chain.putsByKey, key);
        calls = calls != nullptr ? calls : &kNone;
        puts = puts != nullptr ? puts : &kNone;
        std::int32_t expiry = 0;
        for (const ContractList* list : {calls, puts}) {
            for (const auto& option : *list) {
                // The first option with a usable date sets the expiry for the whole key, with
                // calls looked at before puts.
                if (expiry == 0 && option->expireDate >= 1) {
                    expiry = option->expireDate;
                }
            }
        }
        if (expiry == 0) {
            continue;
        }
        const std::int32_t expiryYmd = ymdOfTime(expiry);
        const double T = tradingYearFraction(today, expiryYmd);
        const auto daysToExpiry = static_cast<std::int32_t>(paperCTP::ymdToDayNumber(expiryYmd) - paperCTP::ymdToDayNumber(today));
        // With no trading time left there is nothing to fit, and the state from earlier passes
        // stays as it is.
        if (T <= 0) {
            continue;
        }
        // Strike table with the latest ticks.
        struct Side {
            const QKTick* tick = nullptr;
        };
        // The map keeps strikes ascending, which the middle strike below depends on. The tick
        // pointers lead into quotesByCode, so that map mustn't change while the table is in use.
        std::map<std::int64_t, std::pair<Side, Side>> strikes;
        std::int64_t newest = 0;
        for (int side = 0; side < 2; ++side) {
            for (const auto& option : *(side == 0 ? calls : puts)) {
                if (!(option->strikePrice > 0)) {
                    continue;
                }
                auto& row = strikes[strikeKey(option->strikePrice)];
                const auto quote = chain.quotesByCode.find(option->contract);
                const QKTick* tick = quote == chain.quotesByCode.end() ? nullptr : &quote->second;
                (side == 0 ? row.first : row.second).tick = tick;
                if (tick != nullptr) {
                    // Freshness is judged against the newest tick of this underlying and not the
                    // clock, so quotes don't all go stale when trading pauses.
                    newest = std::max(newest, tick->receiveTimeSec);
                }
            }
        }
        auto validLast = [](const Side& s) { return s.tick != nullptr && isValidPrice(s.tick->lastPrice); };
        // Coverage around the middle strike.
        std::vector<std::pair<double, bool>> noted;
        for (const auto& [k, row] : strikes) {
            if (validLast(row.first) || validLast(row.second)) {
                noted.emplace_back(static_cast<double>(k) / 1000.0, validLast(row.first) && validLast(row.second));
            }
        }
        double coverage = 0;
        if (!noted.empty()) {
            // The middle by count of the strikes with at least one valid price. If 90, 95, 100,
            // 105 and 110 are quoted, M is 100 and the 15% range takes in all five; with both
            // sides valid at four of them, coverage is 0.8.
            const double M = noted[noted.size() / 2].first;
            int near = 0, both = 0;
            for (const auto& [K, hasBoth] : noted) {
                if (std::fabs(K - M) <= 0.15 * M) {
                    ++near;
                    both += hasBoth ? 1 : 0;
                }
            }
            coverage = near > 0 ? static_cast<double>(both) / near : 0;
        }
        std::vector<SmileQuote> liveRows, relaxedRows, previousRows;
        for (const auto& [k, row] : strikes) {
            const double K = static_cast<double>(k) / 1000.0;
            auto live = [&](const Side& s) {
                // A missing, invalid or stale price becomes NaN instead of dropping the row, so
                // the three tables keep the same strikes.
                return validLast(s) && isQuoteFresh(*s.tick, newest, 1800) ? s.tick->lastPrice : kNaN;
            };
            auto relaxed = [&](const Side& s) { return validLast(s) ? s.tick->lastPrice : kNaN; };
            auto previous = [&](const Side& s) {
                return s.tick != nullptr && isValidPrice(s.tick->preClosePrice) ? s.tick->preClosePrice : kNaN;
            };
            liveRows.push_back({K, live(row.first), live(row.second)});
            relaxedRows.push_back({K, relaxed(row.first), relaxed(row.second)});
            previousRows.push_back({K, previous(row.first), previous(row.second)});
        }
        SmileFit fit = fitVolatilitySmile(liveRows, T, chain.rate, 0.3, 0.5, 0.05, coverage);
        // A failed or thin fit is tried again with stale quotes let in. The second fit replaces
        // the first only if it is valid, so a thin but valid first fit can still be used.
        if (!fit.valid || fit.smilePoints.size() < 8) {
            SmileFit second = fitVolatilitySmile(relaxedRows, T, chain.rate, 0.3, 0.5, 0.05, coverage);
            if (second.valid) {
                fit = std::move(second);
            }
        }
        const std::int32_t previousDay = previousTradingDay(today, 30);
        // Uses the previous day's closing prices and measures the time to expiry from that day, so
        // that prices and time belong together.
        SmileFit previousFit = fitVolatilitySmile(previousRows, tradingYearFraction(previousDay, expiryYmd), chain.rate,
                                                  0.3, 0.5, 0.05, coverage);
        const auto existing = chain.statesByKey.find(key);
        // Keeps the whole earlier state when the new fit fails, so a short gap in the quotes
        // doesn't wipe out a good curve. Without a valid earlier one, the invalid fit is stored.
        if (!fit.valid && existing != chain.statesByKey.end() && existing->second.live.valid) {
            continue;
        }
        if (fit.valid && !fit.gridVols.empty()) {
            // Kept for the trace line, since the smoothed values overwrite both fields.
            const double rawSkew = fit.skew;
            const double rawAtm = fit.atmVol;
            auto& ema = chain.emaByKey[key];
            std::vector<double> grid, smoothed;
            for (CurvePoint& p : fit.gridVols) {
                // A strike seen for the first time starts at its raw volatility. A known one isn't
                // overwritten by try_emplace and moves only once a minute.
                const auto [it, added] = ema.try_emplace(strikeKey(p.K), p.vol);
                if (!added && minutePassedEma) {
                    // Moves a fifth of the way to the new value: from 20 with a new 25 it goes to
                    // 21. Between updates the stored value is shown and the raw one ignored, so
                    // the speed of smoothing doesn't depend on how often this function is called.
                    it->second += kSmoothing * (p.vol - it->second);
                }
                p.vol = it->second;
                grid.push_back(p.K);
                smoothed.push_back(p.vol);
            }
            // Quadratic interpolation needs three points. With fewer, the fit keeps its own curve,
            // atmVol and skew.
            if (grid.size() >= 3) {
                // Both ends must be read before the curve is cleared; the samples then run from a
                // to b inclusive.
                const double a = fit.curve.empty() ? grid.front() : fit.curve.front().K;
                const double b = fit.curve.empty() ? grid.back() : fit.curve.back().K;
                fit.curve.clear();
                for (int i = 0; i < kSmileCurveSamples; ++i) {
                    const double x = a + i * (b - a) / (kSmileCurveSamples - 1);
                    const double v = interpolateQuadratic(grid, smoothed, x);
                    if (!std::isnan(v)) {
                        fit.curve.push_back({x, v});
                    }
                }
                fit.atmVol = interpolateQuadratic(grid, smoothed, fit.forward);
                // Comes after the curve and atmVol are replaced, because smileVolAtDelta is given
                // the whole fit and should see the smoothed values.
                fit.skew = 2 * (smileVolAtDelta(fit, T, chain.rate, 0.45) - smileVolAtDelta(fit, T, chain.rate, 0.55));
            }
            if (minutePassedEma) {
                TracePrint("[VOL-D] t=%ld %s ema_skew=%.3f raw_skew=%.3f ema_atm=%.2f raw_atm=%.2f q=%.2f alpha=%.2f\n",
                           static_cast<long>(now), key.c_str(), fit.skew, rawSkew, fit.atmVol, rawAtm, coverage,
                           kSmoothing);
            }
        }
        // The band is refreshed once a minute, or at once for a key that has none yet. It has to
        // be computed before fit is moved into the state.
        if (fit.valid && (minutePassedBand || chain.bandsByKey.find(key) == chain.bandsByKey.end())) {
            double low = kNaN, high = kNaN;
            for (const CurvePoint& p : fit.gridVols) {
                // Grid volatilities are in percent, so they are divided by 100 for the delta.
                const double delta = blackCallDelta(fit.forward, p.K, T, p.vol / 100, chain.rate);
                if (delta >= 0.05 && delta <= 0.95) {
                    low = std::isnan(low) ? p.K : std::min(low, p.K);
                    high = std::isnan(high) ? p.K : std::max(high, p.K);
                }
            }
            // When no strike has a delta from 0.05 to 0.95, the earlier band stays in place.
            if (!std::isnan(low)) {
                chain.bandsByKey[key] = {low, high};
            }
        }
        DynamicSkewState& state = chain.statesByKey[key];
        state.live = std::move(fit);
        state.previousDay = std::move(previousFit);
        state.T = T;
        state.daysToExpiry = daysToExpiry;
        state.expiryYmd = expiryYmd;
        const auto band = chain.bandsByKey.find(key);
        state.hasBand = band != chain.bandsByKey.end();
        // bandLow and bandHigh are written only with a band present, so readers should check
        // hasBand first.
        if (state.hasBand) {
            state.bandLow = band->second.first;
            state.bandHigh = band->second.second;
        }
    }
    if (minutePassedBand) {
        chain.bandTime = static_cast<std::int32_t>(now);
    }
    if (minutePassedEma) {
        chain.emaTime = static_cast<std::int32_t>(now);
    }
}

// Drops all contracts, quotes, series and results; rate and defaultVol aren't touched.
void resetOptionChain(OptionChain& chain) {
    if (chain.productContract != nullptr) {
        // The legs have to be cleared while the pointer is still held, as reset gives up this
        // chain's access to the contract.
        chain.productContract->clearLegs();
        chain.productContract.reset();
    }
    chain.underlyings.clear();
    chain.callsByKey.clear();
    chain.putsByKey.clear();
    chain.quotesByCode.clear();
    chain.statesByKey.clear();
    chain.bandsByKey.clear();
    chain.emaByKey.clear();
    // Zero times make the next updateDynamicSkew treat smoothing and bands as due at once.
    chain.bandTime = 0;
    chain.emaTime = 0;
    chain.seriesByCode.clear();
}

}  // namespace options
