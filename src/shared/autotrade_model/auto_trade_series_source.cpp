/*
 * Keeps one process-wide bar source in a mutex-guarded shared pointer; the lock covers the
 * pointer, not calls on the source.
 */
#include "shared/autotrade_model/auto_trade_series_source.h"

#include <mutex>

namespace tillerbay {

namespace {

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<AutoTradeSeriesSource>& sourceSlot() {
    static std::shared_ptr<AutoTradeSeriesSource> s;
    return s;
}

}  // namespace

void installAutoTradeSeriesSource(std::shared_ptr<AutoTradeSeriesSource> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    sourceSlot() = std::move(source);
}

// Returns a shared copy, so a source replaced meanwhile lives until its last holder lets go.
std::shared_ptr<AutoTradeSeriesSource> autoTradeSeriesSource() {
    std::lock_guard<std::mutex> lock(sourceMutex());
    return sourceSlot();
}

}  // namespace tillerbay
