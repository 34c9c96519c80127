#pragma once
// OptionChain: the option chain of the product shown in the option overview — the product's
// underlying contracts (one per expiry), the calls and puts on each, the latest quote of every
// contract, their day bars, and the per-expiry volatility states computed from them.
//
// The chain belongs to its pane's UI thread: every member is read and written there. The pane's
// loader threads build their results apart and hand them over with the message that announces them
// (see chain_loaders.h), so nothing here takes a lock.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/kline_bar_series.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "options/pricing/smile_fit.h"
#include "shared/records/qk_tick.h"

namespace options {

// The live and previous-day smile of one expiry (volatilities in percent).
struct DynamicSkewState {
    SmileFit live;
    SmileFit previousDay;
    double T = 0;                  // years to expiry from today, in trading days
    std::int32_t daysToExpiry = 0;  // calendar days
    std::int32_t expiryYmd = 0;
    bool hasBand = false;
    double bandLow = 0;  // lowest and highest strike whose call delta lies in [0.05, 0.95]
    double bandHigh = 0;
};

using ContractList = std::vector<std::unique_ptr<tillerbay::ZRContract>>;

struct OptionChain {
    std::unique_ptr<tillerbay::ZRContract> productContract;
    // The underlyings as the product query returns them (not owned); each gives its contract code and
    // its chain key (the contractMonth text).
    std::vector<const tillerbay::ZRContract*> underlyings;
    // Chain key -> options on that underlying, ascending strike; calls and puts of the same strikes
    // at the same positions.
    std::map<std::string, ContractList> callsByKey;
    std::map<std::string, ContractList> putsByKey;
    std::map<std::string, QKTick> quotesByCode;
    std::map<std::string, DynamicSkewState> statesByKey;
    std::map<std::string, std::pair<double, double>> bandsByKey;
    std::int32_t bandTime = 0;
    // Chain key -> (strike x 1000 rounded -> smoothed vol, percent).
    std::map<std::string, std::map<std::int64_t, double>> emaByKey;
    std::int32_t emaTime = 0;
    // Day bars: the chain key for an underlying, the contract code for an option.
    std::map<std::string, std::unique_ptr<tillerbay::ZROHLCDataSerial>> seriesByCode;
    double rate = 0.02;
    double defaultVol = 0;
};

// The chart engine's bar series of downloaded or cached bars (times in epoch seconds).
std::unique_ptr<tillerbay::ZROHLCDataSerial> toBarSeries(const KlineBarSeries& bars);

// The chain key of an underlying.
inline std::string chainKeyOf(const tillerbay::ZRContract& underlying) { return underlying.contractMonth; }

}  // namespace options
