/*
 * Turns the legs of a contract combination into PayoffLeg records and values them with
 * Black-Scholes. setCombination builds the legs. recompute then solves each option's implied
 * volatility, patches failed solves, builds the curves, places the visible window and finishes
 * with revalueAll at the current market. revalueAll pushes one price, time, volatility, yield and
 * rate into the legs, lets each compute its own figures and sums them into the totals. Legs and
 * totals hold inputs and results in the same fields, so they describe the last revaluation made,
 * and the order of steps in recompute matters.
 */
#include "options/payoff/payoff_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "app/app_settings.h"
#include "contract/frontend_contract_tables.h"
#include "contract/value_helpers.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "shared/records/contract_trade_info.h"
#include "strategy/contract_display_names.h"
#include "transport/proxy/client_strategy_map.h"

namespace options {

namespace {

// Stands for "no value". NaN compares false with everything, so the strike searches test it with
// isnan before they compare.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Solves at or below this value are failed ones (the solver's refusal value and its collapse).
constexpr double kFailedSolve = 0.0002;

// Copies at most N - 1 bytes and terminates.
template <std::size_t N>
void copyText(char (&to)[N], const char* from) {
    // A null source is copied as an empty string; the "" below keeps memcpy from being handed a
    // null pointer even for zero bytes.
    const std::size_t length = from != nullptr ? strnlen(from, N - 1) : 0;
    std::memcpy(to, from != nullptr ? from : "", length);
    to[length] = '\0';
}

// Type 0 is valued as the underlying itself; only 1 and -1 go through the option formulas.
bool isOptionLeg(const PayoffLeg& leg) { return leg.optionType == 1 || leg.optionType == -1; }

// The multiplier of the index-option product that a stock-index future's delta is counted in.
double indexOptionMultiplier(const char* futuresProduct) {
    // The match is exact. A product outside these pairs gives 0, which addLeg takes as "leave
    // deltaRatio at 1".
    static const char* const kPairs[][2] = {{"IF", "IO"}, {"IH", "HO"}, {"IM", "MO"}};
    const char* optionProduct = nullptr;
    for (const auto& pair : kPairs) {
        if (std::strcmp(futuresProduct, pair[0]) == 0) {
            optionProduct = pair[1];
        }
    }
    if (optionProduct == nullptr) {
        return 0;
    }
    // Built on the first call that finds a pair, then kept for the life of the process, so later
    // changes to the dictionary are not picked up here.
    static const std::vector<ProductDictionaryEntry> kProducts = [] {
        std::vector<ProductDictionaryEntry> entries;
        buildProductDictionary(entries);
        return entries;
    }();
    for (const ProductDictionaryEntry& entry : kProducts) {
        if (entry.code == optionProduct && entry.multiplier > 0) {
            return entry.multiplier;
        }
    }
    return 0;
}

}  // namespace

const char* payoffXAxisName(std::int32_t xAxis) {
    static const char* const kNames[] = {"标的价", "隐含波动率", "时间", "股息率", "无风险利率"};
    // The names are indexed by the PayoffXAxis values, so their order must follow the enum and the
    // bound must match the array length.
    return xAxis >= 0 && xAxis < 5 ? kNames[xAxis] : "";
}

const char* payoffYAxisName(std::int32_t yAxis) {
    static const char* const kNames[] = {"盈亏", "市值", "Delta", "Gamma", "Theta", "Vega", "Rho"};
    // Same rule as for the x names: order by PayoffYAxis, with 7 as the array length.
    return yAxis >= 0 && yAxis < 7 ? kNames[yAxis] : "";
}

// Reads the totals left by the last revalueAll and computes nothing itself.
double totalForYAxis(const OptionPayoffModel& model, std::int32_t yAxis) {
    switch (yAxis) {
    case kYPnl: return model.totalPnl;
    case kYValue: return model.totalValue;
    case kYDelta: return model.totalDelta;
    case kYGamma: return model.totalGamma;
    case kYTheta: return model.totalTheta;
    case kYVega: return model.totalVega;
    case kYRho: return model.totalRho;
    default: return 0;
    }
}

// --- PayoffLeg ---

void PayoffLeg::refreshLabel() {
    // The last member is true here and false in a default key, so the first call never matches and
    // a new leg always gets its label. The codes are not part of the key: changing underlyingCode
    // or contractCode alone does not rebuild the label.
    const LabelKey key{quantity, expiryTime, optionType, strike, tickSize, true};
    if (key == labelKey_) {
        return;
    }
    labelKey_ = key;
    if (isOptionLeg(*this)) {
        char date[11];
        formatDateInto(expiryTime, date);
        char format[8];
        tillerbay::priceFormatForTick(tickSize, format);
        char strikeText[48];
        std::snprintf(strikeText, sizeof strikeText, format, strike);
        char full[96];
        // The sign is printed apart from the absolute quantity so that long legs show a plus: -3
        // puts struck at 4000 read "-3(date)4000P", with the strike's decimals taken from the
        // tick. copyText then cuts the text to the size of label.
        std::snprintf(full, sizeof full, "%s%d(%s)%s%s", quantity >= 0 ? "+" : "-", std::abs(quantity), date,
                      strikeText, optionType == 1 ? "C" : "P");
        copyText(label, full);
    } else {
        copyText(label, underlyingCode[0] != '\0' ? underlyingCode : contractCode);
    }
}

// A negative yearsCounted_ means nothing has been counted yet. The result is kept for one pair of
// times only, so a curve along the time axis recounts at each new time.
double PayoffLeg::yearsBetween(std::int32_t from, std::int32_t to) {
    if (yearsCounted_ < 0 || from != yearsFrom_ || to != yearsTo_) {
        yearsFrom_ = from;
        yearsTo_ = to;
        yearsCounted_ = yearFractionToExpiry(from, to);
    }
    return yearsCounted_;
}

double PayoffLeg::revalue() {
    // A NaN entry price is handed back at once, leaving the label, cost, values and Greeks as they
    // were.
    if (std::isnan(entryPrice)) {
        return entryPrice;
    }
    // Without an expiry, yearsToExpiry keeps its present value.
    if (expiryTime != 0) {
        yearsToExpiry = yearsBetween(valuationTime, expiryTime);
    }
    refreshLabel();
    // Cost is signed as cash flow: buying 2 lots at 50 with multiplier 100 gives -10000, selling
    // them gives +10000. Adding the value of the position therefore yields the profit for either
    // side.
    cost = -(multiplier * entryPrice * quantity);
    // A clone has no model and keeps the commission it was copied with.
    if (model != nullptr) {
        if (appSettings().strategyProfitIncludesHistoryFee == 0) {
            // The zero-quantity test also guards the division below. Otherwise the accumulated
            // commission is shared by lots: 2 lots out of 5 that cost 30 carry 12.
            commission = 0;
        } else if (model->positionMode || strategyQuantity == 0) {
            commission = strategyCommission;
        } else {
            commission = std::abs(quantity) * strategyCommission / std::abs(strategyQuantity);
        }
    }
    // A leg that is not an option follows the underlying price, so on a price curve its market
    // value moves with x while an option's stays at its quoted price.
    marketValue = multiplier * quantity * (optionType == 0 ? underlyingPrice : marketPrice);
    pnlAtMarket = cost + marketValue - commission;
    return computeGreeks();
}

// Uses cost, commission and yearsToExpiry as they stand. revalue refreshes them first; a direct
// caller must have them up to date.
double PayoffLeg::computeGreeks() {
    BlackScholesModel m{};
    m.S = underlyingPrice;
    m.K = strike;
    m.r = riskFreeRate;
    // The common volatility is the one revalueAll wrote to modelIV; otherwise the leg's own solved
    // value is used.
    m.sigma = useCommonIV ? modelIV : impliedVolatility;
    m.q = dividendYield;
    m.T = yearsToExpiry;
    if (optionType == 0) {
        theoreticalPrice = underlyingPrice;
        // Delta, like the option Greeks below, is scaled by lots but not by the multiplier. For an
        // index future deltaRatio converts it to option lots: multipliers 300 and 100 make one
        // future count as delta 3.
        delta = quantity * deltaRatio;
        gamma = theta = vega = rho = 0;
    } else if (isOptionLeg(*this)) {
        const BlackScholesModel::Valuation v = m.valueWithGreeks(optionType);
        theoreticalPrice = v.price;
        delta = quantity * v.delta;
        gamma = quantity * v.gamma;
        theta = quantity * v.theta;
        vega = quantity * v.vega;
        rho = quantity * v.rho;
        probabilityITM = v.probabilityITM;
    }
    value = quantity * multiplier * theoreticalPrice;
    pnl = value + cost - commission;
    return pnl;
}

// The copy takes the label together with its key and the year fraction with its times, so both
// caches stay consistent. The model pointer is cleared because the copy does not belong to this
// leg's model.
std::unique_ptr<PayoffLeg> PayoffLeg::clone() const {
    auto copy = std::make_unique<PayoffLeg>(*this);
    copy->model = nullptr;
    copy->useCommonIV = false;
    return copy;
}

// --- OptionPayoffModel ---

OptionPayoffModel::OptionPayoffModel() {
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    createdTime = static_cast<std::int32_t>(now.seconds);
    valuationTime = createdTime;
}

// Defined here because the header only forward-declares ZRContract, and destroying the unique_ptr
// needs the complete type.
OptionPayoffModel::~OptionPayoffModel() = default;

// Swapping with an empty vector frees the storage as well as the legs; clear() would keep the
// capacity.
void OptionPayoffModel::clearLegs() { std::vector<std::unique_ptr<PayoffLeg>>().swap(legs); }

void OptionPayoffModel::setCombination(tillerbay::ZRContract* newCombination, const FutureStrategy* strategy) {
    // The strategy figures first: the lookup may refuse (a re-entry from this thread throws), and
    // then nothing of the model has changed.
    double strategyValues[kStrategyMaxLegs][2] = {};
    int strategyLegs = 0;
    if (strategy != nullptr && strategy->id != 0) {
        withClientStrategy(strategy->id, [&](FutureStrategy& held, ClientStrategyAnnex&) {
            // The leg count is clamped to the size of strategyValues, which bounds the writes
            // below.
            strategyLegs = std::clamp(held.leg_count, 0, kStrategyMaxLegs);
            for (int i = 0; i < strategyLegs; ++i) {
                strategyValues[i][0] = held.legs[i].accumulate_commission;
                strategyValues[i][1] = held.legs[i].accumulate_quantity;
            }
        });
    }
    // Deletes the combination held so far, so newCombination must not be that same object. The
    // yield settings are reset before the legs are built because setCombinationLegs may set
    // dividendYield again.
    combination.reset(newCombination);
    useYieldOverride = false;
    dividendYield = 0;
    setCombinationLegs(strategyValues, strategyLegs);
}

// Strategy figures are matched to legs by position. Null entries in legList are skipped without
// advancing the index, so positions count real legs only. With no combination the leg list is left
// empty.
void OptionPayoffModel::setCombinationLegs(const double (*strategyValues)[2], int strategyLegs) {
    clearLegs();
    if (combination == nullptr) {
        return;
    }
    int index = 0;
    for (const auto& leg : combination->legList) {
        if (leg == nullptr) {
            continue;
        }
        addLeg(*leg);
        if (index < strategyLegs) {
            legs.back()->strategyCommission = strategyValues[index][0];
            legs.back()->strategyQuantity = static_cast<std::int32_t>(strategyValues[index][1]);
        }
        ++index;
    }
    // The model's yield is taken from the first option leg: the risk-free rate for a futures-style
    // leg, 0 otherwise. With no option leg it keeps the 0 set by setCombination.
    for (const auto& leg : legs) {
        if (isOptionLeg(*leg)) {
            dividendYield = leg->dividendYield;
            break;
        }
    }
    // The tick stays 1.0 unless the underlying is found with a positive minimum tick.
    underlyingTick = 1.0;
    if (combination->underlying[0] != '\0') {
        const int underlyingKind = combination->contractType == tillerbay::kContractStockOption ? 0 : 2;
        const tillerbay::ContractInfoRef info = tillerbay::findContractTradeInfo(
            combination->underlying, underlyingKind, static_cast<int>(combination->exchange_type));
        if (info != nullptr && info->minTick > 0) {
            underlyingTick = info->minTick;
        }
    }
}

// Appends exactly one leg on every path; setCombinationLegs relies on this when it writes to
// legs.back().
void OptionPayoffModel::addLeg(const tillerbay::ZRContractLeg& source) {
    auto leg = std::make_unique<PayoffLeg>();
    leg->model = this;
    copyText(leg->contractCode, source.contract);
    if (combination != nullptr && combination->underlying[0] != '\0') {
        copyText(leg->underlyingCode, combination->underlying);
    }
    leg->valuationTime = createdTime;
    leg->underlyingPrice = underlyingPrice;
    leg->riskFreeRate = riskFreeRate;
    const ContractTradeInfo* info = source.contractInfo.get();
    const int kind = info != nullptr ? info->kind : source.contractType;
    leg->isFuturesStyle = kind == 2 || kind == 3 || kind == 4;
    // A yield equal to the risk-free rate cancels the drift in Black-Scholes, so the forward
    // equals the price, as it should for an option on a future.
    leg->dividendYield = leg->isFuturesStyle ? riskFreeRate : 0;
    if (info != nullptr) {
        // 0 is not an option, 1 is a call and every other value counts as a put.
        leg->optionType = info->callOrPut == 0 ? 0 : (info->callOrPut == 1 ? 1 : -1);
        leg->strike = info->strike;
        leg->expiryTime = info->expireDate;
        leg->multiplier = info->multiplier;
        leg->tickSize = info->minTick;
        copyText(leg->productCode, info->product);
        if (leg->optionType == 0) {
            const double optionMultiplier = indexOptionMultiplier(leg->productCode);
            if (optionMultiplier > 0) {
                leg->deltaRatio = leg->multiplier / optionMultiplier;
            }
        }
    } else if (combination != nullptr) {
        // Without contract info the leg remains a non-option with multiplier 0, so its cost and
        // values come out as 0; only the expiry can be taken from the combination.
        leg->expiryTime = combination->expireDate;
    }
    leg->quantity = source.num * (source.direction < 0 ? -1 : 1);
    // A zero cost price means none is recorded. The current price then serves as entry, and an
    // option leg starts with no profit at market before commission.
    leg->entryPrice = source.costPrice != 0 ? source.costPrice : source.price;
    leg->marketPrice = source.price;
    legs.push_back(std::move(leg));
}

// Looks at option legs only, including those with quantity 0. The result 0 means there is no
// option leg.
std::int32_t OptionPayoffModel::earliestExpiry() const {
    std::int32_t earliest = 0;
    for (const auto& leg : legs) {
        if (isOptionLeg(*leg) && (earliest == 0 || leg->expiryTime < earliest)) {
            earliest = leg->expiryTime;
        }
    }
    return earliest;
}

// Non-option legs offer the current underlying price, so the range also covers them: strikes 3900
// and 4100 with a future at 4200 give 3900 here and 4200 from highestStrike. The result is NaN
// when nothing is offered.
double OptionPayoffModel::lowestStrike() const {
    double lowest = kNaN;
    for (const auto& leg : legs) {
        const double offer = isOptionLeg(*leg) ? leg->strike : (leg->optionType == 0 ? underlyingPrice : kNaN);
        if (!std::isnan(offer) && (std::isnan(lowest) || offer < lowest)) {
            lowest = offer;
        }
    }
    return lowest;
}

double OptionPayoffModel::highestStrike() const {
    double highest = kNaN;
    for (const auto& leg : legs) {
        const double offer = isOptionLeg(*leg) ? leg->strike : (leg->optionType == 0 ? underlyingPrice : kNaN);
        if (!std::isnan(offer) && (std::isnan(highest) || offer > highest)) {
            highest = offer;
        }
    }
    return highest;
}

// Averages the solved volatilities, each weighted by absolute lots, multiplier and vega. Absolute
// lots keep long and short legs from cancelling. With 0.20 at weight 300 and 0.30 at weight 100
// the result is (60 + 30) / 400 = 0.225. It returns 0 when no leg qualifies, which recompute reads
// as "no fallback".
double OptionPayoffModel::vegaWeightedIV() const {
    double weighted = 0;
    double weights = 0;
    for (const auto& leg : legs) {
        // The comparisons are written as !(x > limit) so that NaN is rejected too.
        if (!isOptionLeg(*leg) || leg->quantity == 0 || !std::isfinite(leg->impliedVolatility) ||
            !(leg->impliedVolatility > kFailedSolve) || !(leg->yearsToExpiry > 0)) {
            continue;
        }
        BlackScholesModel m{};
        m.S = leg->underlyingPrice;
        m.K = leg->strike;
        m.r = leg->riskFreeRate;
        m.q = leg->dividendYield;
        m.T = leg->yearsToExpiry;
        m.sigma = leg->impliedVolatility;
        m.refreshD();
        const double vega = m.vega();
        if (!std::isfinite(vega) || !(vega > 0)) {
            continue;
        }
        const double w = std::abs(leg->quantity) * leg->multiplier * vega;
        if (!std::isfinite(w) || !(w > 0)) {
            continue;
        }
        weighted += w * leg->impliedVolatility;
        weights += w;
    }
    return weights > 0 && std::isfinite(weighted) ? weighted / weights : 0;
}

// Writes the arguments into the legs but leaves the model's own price, time and rate alone, so a
// caller can try other points without losing the settings. The totals are overwritten on each
// call.
void OptionPayoffModel::revalueAll(double S, std::int32_t time, double iv, double q, double r, bool yieldFromArgument) {
    totalCost = totalMarketValue = totalPnlAtMarket = 0;
    totalValue = totalPnl = totalDelta = totalGamma = totalTheta = totalVega = totalRho = 0;
    for (const auto& leg : legs) {
        // A leg with no lots is left out and keeps its old inputs and figures.
        if (leg->quantity == 0) {
            continue;
        }
        leg->underlyingPrice = S;
        leg->modelIV = iv;
        leg->valuationTime = time;
        // q applies when the owner overrides the yield or the caller asks for it. Otherwise each
        // leg follows its own style, so futures-style legs move with r.
        leg->dividendYield = (useYieldOverride || yieldFromArgument) ? q : (leg->isFuturesStyle ? r : 0);
        leg->riskFreeRate = r;
        leg->revalue();
        totalCost += leg->cost;
        totalMarketValue += leg->marketValue;
        totalPnlAtMarket += leg->pnlAtMarket;
        totalValue += leg->value;
        totalPnl += leg->pnl;
        totalDelta += leg->delta;
        totalGamma += leg->gamma;
        totalTheta += leg->theta;
        totalVega += leg->vega;
        totalRho += leg->rho;
    }
}

// The totals are not copied and stay 0 until the copy is revalued, while the copied legs still
// carry their last figures.
std::unique_ptr<OptionPayoffModel> OptionPayoffModel::clone() const {
    auto copy = std::make_unique<OptionPayoffModel>();
    std::memcpy(copy->name, name, sizeof name);
    copy->createdTime = createdTime;
    copy->underlyingPrice = underlyingPrice;
    copy->dividendYield = dividendYield;
    copy->useYieldOverride = useYieldOverride;
    copy->riskFreeRate = riskFreeRate;
    copy->underlyingTick = underlyingTick;
    copy->useCommonIV = useCommonIV;
    copy->xAxis = xAxis;
    copy->yAxis = yAxis;
    copy->positionMode = positionMode;
    copy->hasStrategyPnl = hasStrategyPnl;
    copy->useMarketPnl = useMarketPnl;
    copy->strategyPnl = strategyPnl;
    copy->strategyLots = strategyLots;
    copy->combinationIV = combinationIV;
    copy->valuationTime = valuationTime;
    copy->visibleCentre = visibleCentre;
    copy->zoom = zoom;
    copy->needsCentring = needsCentring;
    copy->firstVisibleIndex = firstVisibleIndex;
    copy->lastVisibleIndex = lastVisibleIndex;
    copy->legs.reserve(legs.size());
    for (const auto& leg : legs) {
        copy->legs.push_back(leg->clone());
    }
    return copy;
}

// True for the modes that also draw a curve at expiry; these centre the window on the strikes.
bool OptionPayoffModel::strikeWindow() const { return xAxis == kXUnderlyingPrice && (yAxis == kYPnl || yAxis == kYValue); }

void OptionPayoffModel::recompute() {
    // Without legs the curves and marks are dropped, while the totals and window settings stay as
    // they were.
    if (legs.empty()) {
        curveAtExpiry.reset();
        curveToday.reset();
        marks.clear();
        return;
    }
    const std::int32_t earliest = earliestExpiry();
    for (const auto& leg : legs) {
        if (leg->quantity == 0) {
            continue;
        }
        // Rate, yield and time must be set before the solve below, which reads them. The yield
        // follows the same rule as in revalueAll.
        leg->riskFreeRate = riskFreeRate;
        leg->dividendYield = useYieldOverride ? dividendYield : (leg->isFuturesStyle ? riskFreeRate : 0);
        if (leg->expiryTime != 0) {
            leg->yearsToExpiry = yearFractionToExpiry(valuationTime, leg->expiryTime);
        }
        if (!isOptionLeg(*leg)) {
            continue;
        }
        BlackScholesModel m{};
        m.S = underlyingPrice;
        m.K = leg->strike;
        m.r = leg->riskFreeRate;
        m.sigma = leg->modelIV;
        m.q = leg->dividendYield;
        m.T = leg->yearsToExpiry;
        m.refreshD();
        leg->impliedVolatility = m.impliedVolatility(leg->optionType, leg->marketPrice, 1e-6);
        if (leg->impliedVolatility <= kFailedSolve) {
            TracePrint("[IV-FAIL] leg=%s cp=%d S=%f K=%f mkt=%f T(y)=%f expire=%ld valuation=%ld r=%f q=%f\n",
                       leg->contractCode, leg->optionType, underlyingPrice, leg->strike, leg->marketPrice,
                       leg->yearsToExpiry, static_cast<long>(leg->expiryTime), static_cast<long>(valuationTime),
                       m.r, m.q);
        }
    }
    // With a common volatility the owner's combinationIV must stand, so it is replaced only in the
    // other mode. If no leg gives a usable average, combinationIV and the failed legs keep their
    // values.
    if (!useCommonIV) {
        const double fallback = vegaWeightedIV();
        if (fallback > 0) {
            combinationIV = fallback;
            for (const auto& leg : legs) {
                if (isOptionLeg(*leg) && leg->quantity != 0 &&
                    (!std::isfinite(leg->impliedVolatility) || !(leg->impliedVolatility > kFailedSolve))) {
                    TracePrintUtf8("[IV-FALLBACK] leg=%s 反解失败(σ=%g, 失败码 0.0001) → 改用组合 vega 加权 IV %g\n",
                                   leg->contractCode, leg->impliedVolatility, fallback);
                    // Done before the curves are built so that a failed leg is not priced at
                    // almost no volatility.
                    leg->impliedVolatility = fallback;
                }
            }
        }
    }
    // Both are released first because the expiry curve is rebuilt only for some modes; after a
    // change of axis the old one would otherwise remain.
    curveAtExpiry.reset();
    curveToday.reset();
    curveToday = buildCurve(valuationTime);
    if (strikeWindow()) {
        curveAtExpiry = buildCurve(earliest);
    }
    if (strikeWindow()) {
        if (needsCentring) {
            // The midpoint of the strike range: 3900 and 4100 centre the window on 4000.
            visibleCentre = (lowestStrike() + highestStrike()) / 2;
        }
        if (curveToday != nullptr) {
            setVisibleCentre(visibleCentre);
        }
    } else if (needsCentring) {
        // On the other modes the first view shows the whole curve. Fewer than two points leave the
        // centre unchanged.
        firstVisibleIndex = 0;
        lastVisibleIndex = curveToday != nullptr ? std::max(0, curveToday->count() - 1) : 0;
        if (curveToday != nullptr && curveToday->count() >= 2) {
            visibleCentre = (curveToday->xAt(0) + curveToday->xAt(curveToday->count() - 1)) / 2;
        }
    } else {
        setVisibleCentre(visibleCentre);
    }
    // Later recomputes keep the centre the user has panned to, until the flag is set again.
    needsCentring = false;
    if (useCommonIV) {
        for (const auto& leg : legs) {
            leg->useCommonIV = true;
        }
    }
    // Comes after the curves so that the legs and totals end at the current price and time,
    // whatever points were valued before.
    revalueAll(underlyingPrice, valuationTime, combinationIV, dividendYield, riskFreeRate, false);
    if (xAxis == kXUnderlyingPrice) {
        // Marks are taken from the expiry curve for profit and value, and from today's curve for
        // the Greeks.
        computeMarks(yAxis == kYPnl || yAxis == kYValue ? curveAtExpiry.get() : curveToday.get());
    } else {
        marks.clear();
        // These start values put the rightmost mark below the leftmost, which stands for an empty
        // extent.
        rightmostMarkX = kNoRightmostMark;
        leftmostMarkX = kNoLeftmostMark;
    }
}

}  // namespace options
