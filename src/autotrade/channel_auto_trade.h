#pragma once
// ZRAutoTradeImmediateOrder_KAMA (type 4): trades the channel between two adaptive averages of the
// bar closes, the higher one its upper line, the lower one its lower line. Once per completed bar a
// close breaking up through the upper line enters long, breaking down through the lower line enters
// short; a long is left once the close is back at or below the upper line, a short once it is back
// at or above the lower line. Its settings are kept in future_autotrade_kama. The kind is kept and
// stored but cannot be switched on.
//
// Run-loop thread of the owning worker.

#include <cstdint>
#include <memory>

#include "autotrade/bar_series_kind.h"
#include "shared/autotrade_model/auto_trade_average_lines.h"

namespace tillerbay {

class ZRAutoTradeImmediateOrder_KAMA : public ZRAutoTradeImmediateOrderOnBars {
public:
    ZRAutoTradeImmediateOrder_KAMA() = default;
    ~ZRAutoTradeImmediateOrder_KAMA() override;

    void onInit(CTPAccountWorker* host, ContractTradeInfo* info) override;
    void loadParams(ProgramDatabase* database) override;
    void saveParams(const unsigned char* record, std::size_t length) override;
    void deleteParams(ProgramDatabase* database) override;
    void fillKindDetail(ZRAutoTradeData& out) const override;
    void evaluateSignals() override;

    int32_t kamaSignalType = 0;
    int32_t kamaN1 = 30;
    int32_t kamaN2 = 50;
    double kamaPower1 = 3.0;
    double kamaPower2 = 3.14;
    std::unique_ptr<AutoTradeAdaptiveAverages> kamaCore;
};

}  // namespace tillerbay
