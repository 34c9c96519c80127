/*
 * Adapts the process-wide K-line disk cache and the application's bar loading to the interface
 * through which auto-trades obtain bar series. A code and kind become a temporary contract
 * descriptor for the call; loading reads the cache, while downloading only hands the request to
 * the application's service and returns no bars itself.
 */
#include "chart/engine/series/auto_trade_kline_source.h"

#include <memory>

#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "shared/autotrade_model/auto_trade_series_source.h"

namespace tillerbay {

namespace {

class KlineAutoTradeSource final : public AutoTradeSeriesSource {
public:
    std::unique_ptr<AutoTradeBarSeries> loadCachedSeries(const char* code, int contractKind, int period) override {
        ZRContract contract(code, static_cast<uint32_t>(contractKind));
        return KlineDiskCache::instance().loadSeries(contract, period);
    }
    std::unique_ptr<AutoTradeBarSeries> makeEmptySeries(const char* code, int period) override {
        return std::make_unique<ZROHLCDataSerial>(code, period, 0);
    }
    void downloadBars(const char* code, int contractKind, int period) override {
        const ContractAppServices services = contractAppServices();
        // The loader is an optional callback; when none is set, the request ends here without an
        // error.
        if (!services.loadKlineSeries) return;
        ZRContract contract(code, static_cast<uint32_t>(contractKind));
        services.loadKlineSeries(contract, period, 0);
    }
};

}  // namespace

void installAutoTradeKlineSource() { installAutoTradeSeriesSource(std::make_shared<KlineAutoTradeSource>()); }

}  // namespace tillerbay
