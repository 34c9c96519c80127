#pragma once
// The row of future_autotrade_kama that the channel kind (type 4) and the per-tick kind (type 36)
// share: the rule variant, the two lengths and the two powers. Written at once on the worker thread
// under the data-access lock, values bound.

#include <cstdint>

class ProgramDatabase;

namespace tillerbay {

class ZRAutoTrade;
struct ZRAutoTradeData;

struct KamaParamsRow {
    std::int32_t signalType = 0;
    std::int32_t n1 = 0, n2 = 0;
    double power1 = 0.0, power2 = 0.0;
};

// False (the row untouched) when the auto-trade has no row or there is no database.
bool loadKamaParams(ProgramDatabase* database, const ZRAutoTrade& autoTrade, KamaParamsRow& row);
void saveKamaParams(const ZRAutoTrade& autoTrade, const KamaParamsRow& row);
void deleteKamaParams(ProgramDatabase* database, const ZRAutoTrade& autoTrade);

// The adaptive-average part of the detail record: signal type 0, lengths 4 and 8, powers 16 and 24.
void putKamaDetail(ZRAutoTradeData& out, const KamaParamsRow& row);

// The kind fields of a whole special options record: signal type 188, first period 192, second
// period 196, first power 208, second power 216; the opening threshold in ticks at 184.
KamaParamsRow kamaParamsOfOptions(const unsigned char* record);
std::int32_t thresholdOfOptions(const unsigned char* record);

}  // namespace tillerbay
