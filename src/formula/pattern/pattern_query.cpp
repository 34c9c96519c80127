/*
 * Answers how the market moved after past situations that resemble the current one, layer by
 * layer. Each layer function loads its local data, computes features over the most recent stretch,
 * takes the last row as the query vector, opens the matching library and passes both to
 * searchNearest and countOutcomes. The layers are independent: one that cannot answer leaves a
 * line of text saying why, keeps its zero counts and does not stop the others. The finished result
 * lives on the heap, because it crosses to the pane's window through a posted message.
 */
#include "formula/pattern/pattern_query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "formula/pattern/pattern_search.h"
#include "formula/pattern/tick_store.h"
#include "platform/ui/message_loop.h"

namespace tillerbay {
namespace {

constexpr std::uint32_t kFuturesKind = 2;
// This window and the tick window below must equal the ones pattern_tasks.cpp builds with: they
// are handed to open() beside the algorithm's name, version and dimension, and features cut over
// another length would not be comparable.
constexpr std::int32_t kBarWindow = 60;
constexpr std::int32_t kTickWindow = 300;
constexpr std::int32_t kMinBars = 160;
constexpr std::int32_t kMaxQueryBars = 1600;
constexpr std::size_t kMinTicks = 400;
constexpr std::size_t kMaxQueryTicks = 5000;

// A layer line: the UTF-8 format with the layer's name (and a number) in GBK.
std::string layerText(const char* format, const char* name, int number = 0) {
    char text[192];
    std::snprintf(text, sizeof text, format, name, number);
    return utf8ToAcpString(text);
}

// The valid flag and the percentages in the text switch at the same count of 20. Since k caps the
// selection, a query with k below 20 can never make a layer valid.
void setCounts(LayerResult& layer, const OutcomeCounts& counts, const char* name) {
    layer.up = counts.up;
    layer.down = counts.down;
    layer.flat = counts.flat;
    layer.total = counts.total;
    layer.valid = counts.total >= kPatternMinSamples;
    layer.text = patternOutcomeText(name, counts);
}

// Fills the result slot of one bar layer and appends up to four matches. The local series supplies
// only the query vector; what it is compared with comes from the product's library, which may hold
// other contracts too.
void queryBarLayer(PatternQueryResult& result, int index, const std::string& contract, const std::string& product,
                   std::int32_t horizon, std::int32_t k, std::int64_t anchorTime) {
    const PatternLayer& layer = patternLayer(index);
    LayerResult& out = result.layers[static_cast<std::size_t>(index)];
    const ZRContract descriptor(contract.c_str(), kFuturesKind);
    const std::unique_ptr<ZROHLCDataSerial> series = KlineDiskCache::instance().loadSeries(descriptor, layer.period);
    if (!series || series->count() < kMinBars) {
        out.text = layerText("%s: 无数据(先在历史数据页下载)", layer.displayName);
        return;
    }
    std::int32_t h = series->count() - 1;
    // Without an anchor the newest bar ends the window. With one, the search steps back to the
    // last bar not later than it, so an anchor between two bars resolves to the earlier one.
    if (anchorTime > 0) {
        while (h >= 0 && series->times[h] > anchorTime) --h;
        if (h < kMinBars) {
            out.text = layerText("%s: 锚点太靠前(数据不足)", layer.displayName);
            return;
        }
    }
    // Features are computed over at most 1600 bars ending at h: for h = 5000, m is 1600 and start
    // is 3401, so the last row still belongs to bar 5000.
    const std::int32_t m = std::min(h + 1, kMaxQueryBars);
    const std::int32_t start = h - m + 1;
    const FormulaKlineAlgo algo;
    std::vector<float> features(static_cast<std::size_t>(m) * FormulaKlineAlgo::kDimension);
    algo.computeFeatures(series->opens + start, series->highs + start, series->lows + start, series->closes + start,
                         series->times + start, m, kBarWindow, features.data());
    const float* query = features.data() + static_cast<std::size_t>(m - 1) * FormulaKlineAlgo::kDimension;
    // A NaN first feature marks a row without a usable vector, the same mark the sample builders
    // and searchNearest test.
    if (std::isnan(query[0])) {
        out.text = layerText("%s: 指标未收敛(数据太短)", layer.displayName);
        return;
    }
    const std::string path = patternLibraryPath(product, layer.key, layer.algorithm);
    // The guard is declared before the library so that it is destroyed after it; the file is
    // therefore still guarded while the library goes away.
    PatternFileGuard guard(path);
    PatternLibrary library;
    if (path.empty() || !library.open(path, algo.name(), algo.version(), algo.dimension(), kBarWindow, PatternFileMode::ReadOnly) ||
        library.recordCount() == 0) {
        out.text = layerText("%s: 库为空(先扫描建库)", layer.displayName);
        return;
    }
    PatternQuery search;
    search.k = k;
    search.anchorTime = series->times[h];
    // Both distances are clock seconds, not bar counts. On the 15-second layer, records later than
    // 1800 s before the anchor are left out, and two picks of one symbol must lie at least 450 s
    // apart.
    search.exclusion = 120 * layer.barSeconds;
    search.dedupe = 30 * layer.barSeconds;
    std::vector<PatternCandidate> selected;
    searchNearest(library, algo, query, search, selected);
    setCounts(out, countOutcomes(library, selected, horizon, 0.0), layer.displayName);
    // The same clamp as in countOutcomes, so a listed match shows the outcome that was counted:
    // horizon 5 reads index 4, and 0 reads index 0.
    const std::size_t step = static_cast<std::size_t>(std::clamp(horizon, 1, kPatternHorizon) - 1);
    for (std::size_t i = 0; i < std::min<std::size_t>(4, selected.size()); ++i) {
        const std::size_t r = static_cast<std::size_t>(selected[i].index);
        PatternMatchInfo match;
        match.layer = index;
        std::memcpy(match.symbol, library.record(r).symbol, kPatternSymbolBytes);
        match.time = library.record(r).time;
        match.distance = selected[i].distance;
        match.outcome = library.outcomes(r)[step];
        result.matches.push_back(match);
    }
}

// The tick counterpart of queryBarLayer. It works from the end of the contract's own tick store,
// answers only unanchored queries and adds no entries to the match list.
void queryTickLayer(PatternQueryResult& result, const std::string& contract, const std::string& product, double minTick,
                    std::int32_t horizon, std::int32_t k, std::int64_t anchorTime) {
    LayerResult& out = result.layers[kPatternTickLayer];
    if (anchorTime >= 1) {
        out.text = utf8ToAcpString("tick: 锚定模式不算此层(时间域不同, 仅K线三层)");
        return;
    }
    // Written as a negation so that a NaN price tick is refused along with zero and negative ones.
    if (!(minTick > 0)) {
        out.text = utf8ToAcpString("tick: minTick 未知, 跳过");
        return;
    }
    TickStore store;
    const std::string storePath = tickStorePath(contract);
    if (storePath.empty() || !store.open(storePath, PatternFileMode::ReadOnly) || store.ticks().size() < kMinTicks) {
        out.text = utf8ToAcpString("tick: btk 数据不足(先在历史数据页下载)");
        return;
    }
    const std::vector<BtkTick>& ticks = store.ticks();
    const std::size_t n = std::min(ticks.size(), kMaxQueryTicks);
    // Points at the last n ticks: with 12000 stored, the features start at tick 7000. The pointer
    // reaches into the store's own vector, so the store must stay open and unchanged until the
    // features are computed.
    const BtkTick* first = ticks.data() + (ticks.size() - n);
    const MicroTickAlgo algo;
    std::vector<float> features(n * MicroTickAlgo::kDimension);
    algo.computeFeatures(first, static_cast<std::int32_t>(n), kTickWindow, minTick, features.data());
    const float* query = features.data() + (n - 1) * MicroTickAlgo::kDimension;
    if (std::isnan(query[0])) {
        out.text = utf8ToAcpString("tick: 窗口无效(跨交易日/数据太短)");
        return;
    }
    const std::string path = patternLibraryPath(product, "tick", algo.name());
    PatternFileGuard guard(path);
    PatternLibrary library;
    if (path.empty() ||
        !library.open(path, algo.name(), algo.version(), algo.dimension(), kTickWindow, PatternFileMode::ReadOnly) ||
        library.recordCount() == 0) {
        out.text = utf8ToAcpString("tick: 库为空(先扫描建库)");
        return;
    }
    PatternQuery search;
    search.k = k;
    // Anchor, exclusion and dedupe are in units of tickTimeKey here, not in seconds, because
    // buildTickSamples stores that key as the record time.
    search.anchorTime = tickTimeKey(ticks.back());
    search.exclusion = 300000;
    search.dedupe = 75000;
    std::vector<PatternCandidate> selected;
    searchNearest(library, algo, query, search, selected);
    setCounts(out, countOutcomes(library, selected, horizon, 0.0), "tick");
}

void releaseQueryResult(platform::ui::WPARAM, platform::ui::LPARAM payload) { delete reinterpret_cast<PatternQueryResult*>(payload); }

}  // namespace

// Runs the bar layers in table order and the tick layer last, so the matches come back grouped by
// layer.
std::unique_ptr<PatternQueryResult> computePatternQuery(const std::string& contract, const std::string& product,
                                                        double minTick, std::int32_t horizon, std::int32_t k,
                                                        std::int64_t anchorTime) {
    auto result = std::make_unique<PatternQueryResult>();
    result->contract = contract;
    for (int index = 0; index < kPatternTickLayer; ++index) {
        queryBarLayer(*result, index, contract, product, horizon, k, anchorTime);
    }
    queryTickLayer(*result, contract, product, minTick, horizon, k, anchorTime);
    return result;
}

void runPatternQuery(platform::ui::HWND paneWindow, const std::string& contract, const std::string& product, double minTick,
                     std::int32_t horizon, std::int32_t k, std::int64_t anchorTime) {
    std::unique_ptr<PatternQueryResult> result = computePatternQuery(contract, product, minTick, horizon, k, anchorTime);
    // The pointer is only lent to the post and given up after it is accepted. By then the pane may
    // already have freed the result, which is fine because release() does not touch the object; a
    // refused post leaves it to the unique_ptr.
    if (platform::ui::PostMessage(paneWindow, kPatternQueryMessage, 0, reinterpret_cast<platform::ui::LPARAM>(result.get()))) {
        result.release();
    }
}

void registerPatternQueryReleaser() { platform::ui::SetPostedPayloadReleaser(kPatternQueryMessage, &releaseQueryResult); }

}  // namespace tillerbay
