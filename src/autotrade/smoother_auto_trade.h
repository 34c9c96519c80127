#pragma once
// ZRAutoTradeImmediateOrder_PHISMOOTH (type 35): trades the crossings of the fast (first) and slow
// (last) lines of a ribbon of smoothed bar closes. Once per completed bar a fast line crossing above
// the slow one enters long and leaves short; crossing below enters short and leaves long. Its
// opening threshold is kept in future_autotrade_phismooth. The kind is kept and stored but cannot be
// switched on.
//
// Run-loop thread of the owning worker.

#include <cstdint>
#include <memory>

#include "autotrade/bar_series_kind.h"
#include "shared/autotrade_model/auto_trade_average_lines.h"

namespace tillerbay {

class ZRAutoTradeImmediateOrder_PHISMOOTH : public ZRAutoTradeImmediateOrderOnBars {
public:
    static constexpr int32_t kThresholdAtStart = 500;

    ZRAutoTradeImmediateOrder_PHISMOOTH() = default;
    ~ZRAutoTradeImmediateOrder_PHISMOOTH() override;

    void onInit(CTPAccountWorker* host, ContractTradeInfo* info) override;
    void loadParams(ProgramDatabase* database) override;
    void saveParams(const unsigned char* record, std::size_t length) override;
    void deleteParams(ProgramDatabase* database) override;
    void fillKindDetail(ZRAutoTradeData& out) const override;
    void evaluateSignals() override;

    // Stored and shown; the signal rule does not read it.
    int32_t openOrderThresholdTick = 0;
    std::unique_ptr<AutoTradeSmoother> phiCore;
};

}  // namespace tillerbay
