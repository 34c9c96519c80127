#pragma once
// Combinations for the payoff model's tests: option and futures legs with contract records of their
// own (not taken from the front end's tables), valued from a fixed time.

#include <cstring>
#include <memory>

#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "options/payoff/payoff_model.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "shared/records/contract_trade_info.h"

namespace payoff_fixture {

// Monday 2025-03-03 10:00 China time; the options expire on Friday 2025-03-21 at 15:00.
inline const std::int32_t kValuation = static_cast<std::int32_t>(makeTimeAtZone(2025, 3, 3, 10, 0, 0, kChinaZoneOffset));
inline const std::int32_t kExpiry = static_cast<std::int32_t>(makeTimeAtZone(2025, 3, 21, 15, 0, 0, kChinaZoneOffset));

inline tillerbay::ContractInfoRef contractInfo(const char* code, const char* product, int kind, int cp, double strike,
                                                std::int32_t expiry, double multiplier, double tick) {
    auto info = std::make_shared<ContractTradeInfo>();
    std::memset(static_cast<void*>(info.get()), 0, sizeof(ContractTradeInfo));
    std::strncpy(info->contract, code, sizeof info->contract - 1);
    std::strncpy(info->product, product, sizeof info->product - 1);
    info->kind = kind;
    info->isOption = cp != 0;
    info->callOrPut = cp;
    info->strike = strike;
    info->expireDate = expiry;
    info->multiplier = multiplier;
    info->minTick = tick;
    return info;
}

inline std::unique_ptr<tillerbay::ZRContractLeg> leg(tillerbay::ContractInfoRef info, int direction, int ratio,
                                                      double price, double costPrice = 0) {
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::strncpy(leg->contract, info->contract, sizeof leg->contract - 1);
    leg->contractType = info->kind;
    leg->direction = direction;
    leg->num = ratio;
    leg->cp = info->callOrPut;
    leg->strike = info->strike;
    leg->multiplier = info->multiplier;
    leg->minTick = info->minTick;
    leg->contractInfo = std::move(info);
    leg->price = price;
    leg->costPrice = costPrice;
    return leg;
}

// The model price of an option on a futures price (q = r) at the fixture's valuation time.
inline double futuresOptionPrice(int cp, double S, double K, double vol, double r = 0.02) {
    options::BlackScholesModel m{};
    m.S = S;
    m.K = K;
    m.r = r;
    m.q = r;
    m.sigma = vol;
    m.T = options::yearFractionToExpiry(kValuation, kExpiry);
    return m.price(cp, S, K, m.T, r, vol);
}

inline tillerbay::ContractInfoRef futuresOption(const char* code, int cp, double strike) {
    return contractInfo(code, "rb", 3, cp, strike, kExpiry, 10, 1);
}

inline tillerbay::ZRContract* combination(std::unique_ptr<tillerbay::ZRContractLeg> a,
                                          std::unique_ptr<tillerbay::ZRContractLeg> b = nullptr) {
    auto* combo = new tillerbay::ZRContract("combo", tillerbay::kContractFutureOption);
    combo->clearLegs();  // a single contract's own leg
    std::strncpy(combo->underlying, "rb2504", sizeof combo->underlying - 1);
    combo->isMultiLeg = true;
    combo->expireDate = kExpiry;
    combo->addLeg(std::move(a));
    if (b != nullptr) {
        combo->addLeg(std::move(b));
    }
    return combo;
}

// A model at the fixture's time and underlying price, not yet recomputed.
inline void prepare(options::OptionPayoffModel& model, double S) {
    model.underlyingPrice = S;
    model.valuationTime = kValuation;
    model.createdTime = kValuation;
    model.riskFreeRate = 0.02;
}

}  // namespace payoff_fixture
