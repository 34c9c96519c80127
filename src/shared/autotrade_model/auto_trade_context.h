#pragma once
// What an auto-trade's market-data step and its open and close operations are given: the hosting
// worker and its account, the trading record of the auto-trade's contract, the time (epoch seconds,
// and as HHMM of the exchange's clock), the auto-trade's bar series and its last signal time.

#include <cstdint>

struct CTPAccount;
class CTPAccountWorker;
struct ContractTradeInfo;

namespace tillerbay {

class AutoTradeBarSeries;

struct AutoTradeContext {
    CTPAccountWorker* worker = nullptr;
    CTPAccount* account = nullptr;       // decides the time zone: exchange kind 7 keeps UTC
    ContractTradeInfo* contractInfo = nullptr;
    std::int64_t time = 0;               // epoch seconds
    std::int32_t hhmm = 0;               // the same time as HHMM, UTC+8 (UTC for exchange kind 7)
    AutoTradeBarSeries* series = nullptr;
    std::int32_t lastSignalTime = 0;
};

}  // namespace tillerbay
