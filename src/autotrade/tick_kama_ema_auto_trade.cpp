/*
 * Turns ticks into a fast adaptive line and a slow exponential line and trades their crossings.
 * onInit bounds the periods, resets the state and replays cached prices; onTick then adds a price
 * to the window, recomputes both lines from it and records a crossing in cross. evaluateSignals
 * takes that flag, clears it and closes and opens strategies. The lines carry no running state of
 * their own: they depend on priceHistory alone, so a changed period takes effect at the next tick.
 */
#include "autotrade/tick_kama_ema_auto_trade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "autotrade/auto_trade_base.h"
#include "autotrade/kama_params_table.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "shared/autotrade_model/auto_trade_context.h"
#include "shared/records/qk_tick.h"

namespace tillerbay {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Periods below 2 become the fallback and large ones are capped at 10000, so the window length
// stays bounded.
int32_t boundedPeriod(int32_t period, int32_t fallback) {
    if (period < 2) return fallback;
    return std::min(period, ZRAutoTradeImmediateOrder_TickKamaEma::kLargestPeriod);
}

}  // namespace

TickAverageLines computeTickAverageLines(const double* prices, std::size_t count, double p, int fastPeriod,
                                         int slowPeriod, double power) {
    TickAverageLines lines{kNaN, kNaN};
    if (slowPeriod >= 2) {
        const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(slowPeriod), count);
        const double a = 2.0 / (slowPeriod + 1.0);
        const double w = 1.0 - a;
        double sum = 0.0, weight = 1.0;
        for (std::size_t k = 0; k < m; ++k) {
            sum += weight * prices[count - 1 - k];
            weight *= w;
        }
        // The weights 1, w, w^2 and so on up to w^(m-1) add up to (1 - w^m) / a, so dividing by
        // that keeps a short window unbiased. With slowPeriod 3 and prices 10, 12: a and w are
        // 0.5, sum is 12 + 5 = 17, divisor is 0.75 / 0.5 = 1.5 and the line is 11.33. An empty
        // window gives divisor 0 and falls back to p.
        const double divisor = (1.0 - weight) / a;  // weight is w^m here
        lines.ema = divisor > 0.0 ? sum / divisor : p;
    }
    if (fastPeriod >= 2) {
        const std::size_t f = static_cast<std::size_t>(fastPeriod);
        // The first f prices seed the line with their mean, and up to 2f more move it adaptively.
        const std::size_t length = std::min<std::size_t>(3 * f, count);
        const double* x = prices + (count - length);
        // A power outside 1 to 10, or NaN, is replaced by 2 here, because neither loading nor
        // saving bounds it.
        const double exponent = power >= 1.0 && power <= 10.0 ? power : 2.0;
        const bool squared = exponent == 2.0;
        double kama = p, volatility = 0.0, sum = 0.0;
        for (std::size_t i = 0; i < length; ++i) {
            if (i >= 1) volatility += std::fabs(x[i] - x[i - 1]);
            // Drops the step that has left the range, so volatility holds the latest f absolute
            // steps. At i = f it holds steps 1 to f; at i = f + 1 step 1 goes.
            if (i > f) volatility -= std::fabs(x[i - f] - x[i - f - 1]);
            if (i < f) {
                sum += x[i];
                kama = sum / static_cast<double>(i + 1);
                continue;
            }
            // The net move over f prices divided by the path walked: 1 for a straight run, near 0
            // for a zigzag. A flat range has no path and counts as 0, which avoids 0 / 0.
            const double er = volatility > 0.0 ? std::fabs(x[i] - x[i - f]) / volatility : 0.0;
            double sc = er * 0.6021505376344085 + 0.06451612903225806;
            // With the power 2, er = 1 gives 0.6667 squared = 0.444, and er = 0 gives 0.0645
            // squared = 0.0042, so the line hardly moves in a choppy market.
            sc = squared ? sc * sc : std::pow(sc, exponent);
            kama += (x[i] - kama) * sc;
        }
        lines.kama = kama;
    }
    return lines;
}

ZRAutoTradeImmediateOrder_TickKamaEma::~ZRAutoTradeImmediateOrder_TickKamaEma() = default;

std::size_t ZRAutoTradeImmediateOrder_TickKamaEma::windowLength() const {
    return static_cast<std::size_t>(std::max(3 * fastPeriod, slowPeriod));
}

bool ZRAutoTradeImmediateOrder_TickKamaEma::isReady() const {
    // With the default periods W is 360, so this turns true at tick 361. Crossings wait for
    // warmupTicks instead, which is 390 by default.
    return tickCount > static_cast<int64_t>(windowLength());
}

void ZRAutoTradeImmediateOrder_TickKamaEma::onInit(CTPAccountWorker* host, ContractTradeInfo* info) {
    ZRAutoTradeImmediateOrderBase::onInit(host, info);
    processType = 1;
    fastPeriod = boundedPeriod(fastPeriod, kDefaultFastPeriod);
    slowPeriod = boundedPeriod(slowPeriod, kDefaultSlowPeriod);
    warmupTicks = std::max(fastPeriod, slowPeriod) + 30;
    priceHistory.clear();
    priceHistory.reserve(windowLength() + 2);
    tickCount = 0;
    // NaN in the previous values keeps the first computed tick from counting as a crossing, since
    // onTick wants both lines finite on both sides.
    kama = ema = prevKama = prevEma = lastPrice = kNaN;
    lastTickTime = 0;
    cross = 0;
    // Must follow the resets and the period bounds: the replay fills priceHistory up to
    // windowLength() and sets tickCount.
    replayCachedPrices();
    char line[256];
    std::snprintf(line, sizeof line,
                  "TickKamaEma init: FAST=KAMA(%d)^%.2f SLOW=EMA(%d) warmup=%d tick (算法同前端分时线; 序列自 worker 缓存回放起步)",
                  fastPeriod, power, slowPeriod, warmupTicks);
    log(line);
}

void ZRAutoTradeImmediateOrder_TickKamaEma::replayCachedPrices() {
    if (worker == nullptr) return;
    const AutoTradeTickPrices* cache = worker->autoTrades().tickPrices(contract);
    if (cache == nullptr || cache->count == 0) return;
    const uint64_t total = cache->count;
    const uint64_t cached = std::min<uint64_t>(total, AutoTradeTickPrices::kCapacity);
    const uint64_t kept = std::min<uint64_t>(cached, windowLength());
    // j counts prices since the cache began and the modulo finds the ring slot, so prices arrive
    // oldest first, as computeTickAverageLines expects.
    for (uint64_t j = total - kept; j < total; ++j) priceHistory.push_back(cache->prices[j % AutoTradeTickPrices::kCapacity]);
    // Every cached price counts towards the warm-up; the window keeps only the latest.
    tickCount = static_cast<int64_t>(cached);
    char line[256];
    std::snprintf(line, sizeof line, "TickKamaEma 缓存回放灌入 %d 笔(累计 %lld), %s", static_cast<int>(kept),
                  static_cast<long long>(total), isReady() ? "激活即 ready" : "继续预热");
    log(line);
}

void ZRAutoTradeImmediateOrder_TickKamaEma::onTick(const QKTick& tick, std::int64_t time, double extra) {
    ZRAutoTradeImmediateOrderBase::onTick(tick, time, extra);
    double p = tick.lastPrice;
    if (p == 0.0) p = (tick.bidPrice1 + tick.askPrice1) / 2.0;
    if (p == 0.0 || std::isnan(p)) return;
    lastPrice = p;
    lastTickTime = static_cast<int32_t>(time);
    const std::size_t w = windowLength();
    if (w > 0) {
        // Keeps the newest w - 1 prices so that the push makes exactly w. This also trims a longer
        // history after saveParams has shortened the window.
        if (priceHistory.size() >= w) priceHistory.erase(priceHistory.begin(), priceHistory.end() - static_cast<std::ptrdiff_t>(w - 1));
        priceHistory.push_back(p);
    }
    const TickAverageLines lines =
        computeTickAverageLines(priceHistory.data(), priceHistory.size(), p, fastPeriod, slowPeriod, power);
    if (slowPeriod >= 2) ema = lines.ema;
    if (fastPeriod >= 2) kama = lines.kama;
    ++tickCount;
    if (isDebug) {
        char line[256];
        std::snprintf(line, sizeof line, "TickKamaEma tick#%lld bid[%.4f] ask[%.4f] px[%.4f] KAMA[%.4f] EMA[%.4f]",
                      static_cast<long long>(tickCount), tick.bidPrice1, tick.askPrice1, p, kama, ema);
        log(line);
    }
    if (tickCount > warmupTicks && std::isfinite(prevKama) && std::isfinite(prevEma) && std::isfinite(kama) &&
        std::isfinite(ema)) {
        // The previous side is strict and the current one inclusive, so a touch counts once: 99.8
        // under 100.0 followed by 100.0 on both lines sets 1, and the next tick starts from
        // equality and sets nothing.
        if (prevKama < prevEma && kama >= ema) cross = 1;
        else if (prevKama > prevEma && kama <= ema) cross = -1;
    }
    prevKama = kama;
    prevEma = ema;
}

void ZRAutoTradeImmediateOrder_TickKamaEma::evaluateSignals() {
    const int32_t pending = cross;
    // Cleared before the checks, so one crossing is acted on at most once.
    cross = 0;
    if (pending == 0 || worker == nullptr) return;
    if (isDebug) {
        char line[256];
        std::snprintf(line, sizeof line, "TickKamaEma %s: FAST[%.4f] SLOW[%.4f] px[%.4f] tick#%lld",
                      pending > 0 ? "GOLDEN-CROSS" : "DEATH-CROSS", kama, ema, lastPrice,
                      static_cast<long long>(tickCount));
        log(line);
    }
    AutoTradeContext context = makeAutoTradeContext(*worker, *this, nullptr);
    if (pending < 0) {
        // The opposite side is closed before the new one is opened, and a side that already has an
        // active strategy gets no second one.
        if (countActiveStrategies(*this, 1) > 0) closeLong(context, "死叉平多");
        if (countActiveStrategies(*this, -1) == 0) openShort(context, "死叉开空", shortInitPosition);
        return;
    }
    if (countActiveStrategies(*this, -1) > 0) closeShort(context, "金叉平空");
    if (countActiveStrategies(*this, 1) == 0) openLong(context, "金叉开多", longInitPosition);
}

void ZRAutoTradeImmediateOrder_TickKamaEma::openLong(AutoTradeContext& context, const char* reason, int volume) {
    if (!std::isfinite(lastPrice)) return;
    ZRAutoTradeImmediateOrderBase::openLong(context, reason, volume);
}

void ZRAutoTradeImmediateOrder_TickKamaEma::openShort(AutoTradeContext& context, const char* reason, int volume) {
    if (!std::isfinite(lastPrice)) return;
    ZRAutoTradeImmediateOrderBase::openShort(context, reason, volume);
}

void ZRAutoTradeImmediateOrder_TickKamaEma::loadParams(ProgramDatabase* database) {
    KamaParamsRow row;
    // Without a stored row the present values stay. Loaded periods are taken as they are; onInit
    // bounds them.
    if (!loadKamaParams(database, *this, row)) return;
    fastPeriod = row.n1;
    slowPeriod = row.n2;
    power = row.power1;
}

void ZRAutoTradeImmediateOrder_TickKamaEma::saveParams(const unsigned char* record, std::size_t) {
    if (record == nullptr) return;
    const KamaParamsRow options = kamaParamsOfOptions(record);
    // Low values are raised to 2 here, unlike in onInit, where they become the default.
    fastPeriod = std::clamp(options.n1, 2, kLargestPeriod);
    slowPeriod = std::clamp(options.n2, 2, kLargestPeriod);
    power = options.power1;
    KamaParamsRow row;
    row.n1 = fastPeriod;
    row.n2 = slowPeriod;
    row.power1 = power;
    saveKamaParams(*this, row);  // signal type and second power 0
}

void ZRAutoTradeImmediateOrder_TickKamaEma::deleteParams(ProgramDatabase* database) { deleteKamaParams(database, *this); }

void ZRAutoTradeImmediateOrder_TickKamaEma::fillKindDetail(ZRAutoTradeData& out) const {
    putKamaDetail(out, KamaParamsRow{0, fastPeriod, slowPeriod, power, 0.0});
}

}  // namespace tillerbay
