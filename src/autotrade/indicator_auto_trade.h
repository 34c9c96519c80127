#pragma once
// ZRAutoTradeImmediateOrderIndicator (type 1): trades the signals of a user formula. Once per
// completed bar it runs the formula over the auto-trade's bar series and reads the lines ENTERLONG,
// EXITLONG, ENTERSHORT and EXITSHORT at the last completed bar; each true one opens or closes through
// the immediate-order base. Its formula is kept in future_autotrade_indicator.
//
// Run-loop thread of the owning worker.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "autotrade/bar_series_kind.h"
#include "shared/autotrade_model/auto_trade_formula.h"

namespace tillerbay {

class AutoTradeBarSeries;

// Where the kind finds its bar series (the manager's series map).
using AutoTradeSeriesLookup = AutoTradeBarSeries* (*)(const ZRAutoTrade& autoTrade);

class ZRAutoTradeImmediateOrderIndicator : public ZRAutoTradeImmediateOrderOnBars {
public:
    ZRAutoTradeImmediateOrderIndicator() = default;
    ~ZRAutoTradeImmediateOrderIndicator() override;

    void onInit(CTPAccountWorker* host, ContractTradeInfo* info) override;
    std::string displayName() const override;
    void loadParams(ProgramDatabase* database) override;
    void saveParams(const unsigned char* record, std::size_t length) override;
    void deleteParams(ProgramDatabase* database) override;
    void fillKindDetail(ZRAutoTradeData& out) const override;
    void evaluateSignals() override;

    struct Signals {
        bool enterLong = false, exitLong = false, enterShort = false, exitShort = false;
    };
    // Runs the formula (built anew when its texts changed) over the series; the four flags at the
    // last completed bar. With `others`, the other plain lines' values there as ", NAME[value]".
    Signals evaluateFormulaSignals(AutoTradeBarSeries& series, std::string* others);

    char indicatorName[129] = {};
    char indicatorContent[8193] = {};
    char indicatorParamContent[1025] = {};
    int32_t isPrimary = 0;
    std::unique_ptr<AutoTradeFormula> formula;
    char compiledContent[8193] = {};
    char compiledParamContent[1025] = {};
    // The installed formula language the formula was last made with (0: never made).
    std::uint64_t formulaLanguage = 0;
    bool formulaErrorLogged = false;
};

}  // namespace tillerbay
