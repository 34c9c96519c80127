#pragma once
// What the kinds' tests share: a bar series of given closes, one a minute, the context of a step, and
// the auto-trade log lines a worker sent out (event 900).

#include <cstring>
#include <string>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/auto_trade_context.h"

struct ScriptedBars : tillerbay::AutoTradeBarSeries {
    std::vector<double> closes;
    std::int32_t barCount() const override { return static_cast<std::int32_t>(closes.size()); }
    std::int32_t barTime(std::int32_t i) const override { return 1717380000 + 60 * i; }
    double barClose(std::int32_t i) const override { return closes[static_cast<std::size_t>(i)]; }
    void mergeBar(std::int64_t, double, double, double, double, double) override {}
    void mergeBarWithSession(std::int64_t, double, double, double, double, double, bool, int, int, int) override {}
};

// The context of a market-data step on the worker at a time of day (HHMM), with the contract's record.
inline tillerbay::AutoTradeContext stepContext(CTPAccountWorker& worker, ContractTradeInfo* info, int hhmm) {
    tillerbay::AutoTradeContext c;
    c.worker = &worker;
    c.contractInfo = info;
    c.time = 1717380000;
    c.hhmm = hhmm;
    return c;
}

// Drains the worker's outbound events; the texts of the log lines among them.
inline std::vector<std::string> drainLogLines(CTPAccountWorker& worker) {
    std::vector<std::string> out;
    while (const StreamEvent* ev = worker.peekOutboundEvent()) {
        if (ev->code == 900) {
            QKLogEventRecord r;
            std::memcpy(&r, ev->payload, sizeof r);
            out.emplace_back(r.text);
        }
        worker.popOutboundEvent();
    }
    return out;
}
