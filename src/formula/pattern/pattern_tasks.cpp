/*
 * Does the library work of one product: downloading bars and ticks, scanning them into the
 * libraries, and counting what is stored. computePatternLibraryTask gathers the contracts and
 * hands them in a TaskRun to downloadAll or scanAll, which report progress, collect failures and
 * look for cancellation between steps. Downloads fill the bar cache and the tick stores; a scan
 * reads these and fetches nothing itself. runPatternLibraryTask wraps this for the pane, posting
 * heap payloads whose ownership passes on only when a post is accepted.
 */
#include "formula/pattern/pattern_tasks.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/kline_bar_series.h"
#include "app/md_http_client.h"
#include "app/task_cancel.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/file_system.h"
#include "formula/pattern/pattern_search.h"
#include "formula/pattern/tick_store.h"
#include "platform/ui/message_loop.h"

namespace tillerbay {
namespace {

constexpr std::uint32_t kFuturesKind = 2;
constexpr int kExchangeKind = 1;
constexpr std::int32_t kBarWindow = 60;
constexpr std::int32_t kTickWindow = 300;
constexpr std::size_t kMaxLocalFolders = 4096;

std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }

// Formats first and converts the whole text afterwards, so string arguments must be UTF-8 like the
// format; text already in GBK would be converted twice. Output is cut at 255 bytes.
template <typename... Args>
std::string gbkFormat(const char* utf8Format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, utf8Format, args...);
    return utf8ToAcpString(text);
}

KlineContractRef futuresRef(const std::string& code) { return KlineContractRef{code, static_cast<int>(kFuturesKind), kExchangeKind}; }

std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Goes through the formatted date text to get the day as one number, the form in which the tick
// download takes its range.
std::int32_t dateOf(std::int64_t t) { return static_cast<std::int32_t>(std::atoi(formatDateYYYYMMDD(static_cast<std::int32_t>(t)))); }

// An empty cached series counts as none, and `out` is then left as it was; callers must look at it
// only after true.
bool cachedBars(KlineCacheStore& store, const KlineContractRef& ref, int period, KlineBarSeries& out) {
    std::optional<KlineBarSeries> cached = store.loadSeries(ref, period);
    if (!cached || cached->bars.empty()) return false;
    out = std::move(*cached);
    return true;
}

// Fetches from `begin` and writes the bars to the cache, merged into `cached` when given.
bool fetchAndStore(KlineCacheStore& store, const KlineContractRef& ref, int period, std::int64_t begin,
                   KlineBarSeries* cached) {
    // A fetch that brings no bars is reported as a failure and leaves the cache unwritten.
    std::optional<KlineBarSeries> fetched = fetchKlineBars(ref.code, period, begin, ref.exchangeKind);
    if (!fetched || fetched->bars.empty()) return false;
    if (cached != nullptr) {
        // The fetched stretch may overlap the cached one, so both are merged before the combined
        // series is handed to the store.
        mergeSeries(*cached, *fetched);
        store.appendLastRecordToDisk(ref, period, *cached);
    } else {
        store.appendLastRecordToDisk(ref, period, *fetched);
    }
    return true;
}

// Period codes for which downloadBarsForPeriod re-reads a margin before the last bar. Codes 5 and
// 16 fall outside, while the bar layers' 4, 6 and 8 are inside.
bool isIntradayPeriod(int period) { return (period >= 2 && period <= 4) || (period >= 6 && period <= 15); }

// The text of a finished task: its own words, then what failed.
std::string finalText(const char* utf8Done, const std::vector<std::string>& failures) {
    std::string text = gbk(utf8Done);
    if (failures.empty()) return text;
    text += gbk(" (失败: ");
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (i > 0) text += ", ";
        text += failures[i];
    }
    text += ")";
    return text;
}

// A full library takes no new symbol, but one that already has records, seen by a non-zero last
// time, may still grow.
bool libraryRefuses(const PatternLibrary& library, const std::string& symbol) {
    return library.symbols().size() >= kPatternMaxSymbols && library.lastTimeOf(symbol.c_str()) == 0;
}

// What one task run shares between its steps. Apart from minTick and the failures, the members are
// references, so the product, the contract list and the sink must outlive the run.
struct TaskRun {
    const std::string& product;
    const std::vector<std::string>& contracts;
    double minTick;
    const PatternProgressSink& progress;
    std::vector<std::string> failures;

    void report(std::string text, std::int32_t value) const {
        // Without a sink no message is built, so a task can run with no window to report to.
        if (!progress) return;
        auto message = std::make_unique<ProgressMessage>();
        message->text = std::move(text);
        message->progress = value;
        progress(std::move(message));
    }
};

// Type 1; false when cancelled.
bool downloadAll(TaskRun& run) {
    KlineCacheStore& store = KlineDiskCache::instance();
    const int n = static_cast<int>(run.contracts.size());
    for (int i = 1; i <= n; ++i) {
        if (qk_task_cancel::isCancelled()) return false;
        const std::string& code = run.contracts[static_cast<std::size_t>(i - 1)];
        run.report(gbkFormat("下载 %s K线 (%d/%d)", code.c_str(), i, n), 60 * i / n);
        const KlineContractRef ref = futuresRef(code);
        const std::int64_t now = nowSeconds();
        bool barsOk = true;
        KlineBarSeries cached;
        if (cachedBars(store, ref, 16, cached)) {
            barsOk = fetchAndStore(store, ref, 16, store.readLastRecordTime(ref, 16), &cached) && barsOk;
        } else {
            // With nothing cached the request reaches back 1095 days; otherwise it starts at the
            // last stored bar.
            barsOk = fetchAndStore(store, ref, 16, now - 94'608'000, nullptr) && barsOk;
        }
        if (qk_task_cancel::isCancelled()) return false;
        if (cachedBars(store, ref, 6, cached)) {
            const std::int64_t last = store.readLastRecordTime(ref, 6);
            // The fetch stands left of && so that it runs even if the period before it failed. It
            // starts 300 s before the last stored bar, or 100 days and 300 s back when no last
            // time is known.
            barsOk = fetchAndStore(store, ref, 6, last != 0 ? last - 300 : now - 8'640'300, &cached) && barsOk;
        } else {
            barsOk = fetchAndStore(store, ref, 6, now - 34'560'000, nullptr) && barsOk;
        }
        if (qk_task_cancel::isCancelled()) return false;
        barsOk = downloadBarsForPeriod(code, 2, 6'048'000) && barsOk;
        if (!barsOk) run.failures.push_back(gbkFormat("%s K线下载", code.c_str()));
        if (qk_task_cancel::isCancelled()) return false;

        run.report(gbkFormat("下载 %s btk逐tick (%d/%d)", code.c_str(), i, n), 60 + 40 * i / n);
        const std::string path = tickStorePath(code);
        if (path.empty()) {
            run.failures.push_back(gbkFormat("%s btk文件", code.c_str()));
            // Leaves only the tick part of this contract; its bars are already stored.
            continue;
        }
        // Held until the end of this contract's turn, so the open, the download and the append
        // form one guarded step.
        PatternFileGuard guard(path);
        TickStore ticks;
        if (!ticks.open(path)) {
            run.failures.push_back(gbkFormat("%s btk文件", code.c_str()));
            continue;
        }
        // The last stored day is requested again, since it may have been incomplete; a new store
        // starts 20 days back.
        const std::int32_t begin = ticks.lastDate() >= 1 ? ticks.lastDate() : dateOf(now - 1'728'000);
        BacktestTickSet set;
        if (fetchBacktestTicks(code, begin, dateOf(now), set) && set.ok) {
            // A successful answer without ticks is not a failure; there is simply nothing to add.
            if (!set.ticks.empty()) ticks.appendNewer(set.ticks);
        } else {
            run.failures.push_back(gbkFormat("%s btk下载", code.c_str()));
        }
        ticks.close();
    }
    return true;
}

// Types 2 and 3; false when cancelled. A bar library that does not open ends the task at once.
bool scanAll(TaskRun& run, bool rebuild, LibraryTaskResult& result, bool& openFailed) {
    const int n = static_cast<int>(run.contracts.size());
    if (qk_task_cancel::isCancelled()) return false;
    if (rebuild) {
        for (int layer = 0; layer < kPatternLayerCount; ++layer) {
            const PatternLayer& l = patternLayer(layer);
            const std::string path = patternLibraryPath(run.product, l.key, l.algorithm);
            if (path.empty()) continue;
            // Guarded for one file at a time, and released before the scan below takes the same
            // path again.
            PatternFileGuard guard(path);
            std::error_code ec;
            // The error_code form does not throw, and a library that does not exist yet is no
            // error.
            std::filesystem::remove(path, ec);
        }
    }
    const FormulaKlineAlgo barAlgo;
    for (int j = 0; j < kPatternTickLayer; ++j) {
        const PatternLayer& layer = patternLayer(j);
        const std::string path = patternLibraryPath(run.product, layer.key, layer.algorithm);
        PatternFileGuard guard(path);
        PatternLibrary library;
        if (path.empty() || !library.open(path, barAlgo.name(), barAlgo.version(), barAlgo.dimension(), kBarWindow)) {
            result.ok = false;
            result.message = gbk("库文件打开失败(磁盘/权限)");
            openFailed = true;
            return true;
        }
        for (int i = 1; i <= n; ++i) {
            if (qk_task_cancel::isCancelled()) return false;
            const std::string& code = run.contracts[static_cast<std::size_t>(i - 1)];
            // Each bar layer takes a quarter of the scale and ticks the last one: for j = 1 and
            // contract 2 of 4 this is 25 + 12 = 37.
            run.report(gbkFormat("扫描 %s %s (%d/%d)", layer.displayName, code.c_str(), i, n), 25 * j + 25 * i / n);
            const ZRContract descriptor(code.c_str(), kFuturesKind);
            const std::unique_ptr<ZROHLCDataSerial> bars = KlineDiskCache::instance().loadSeries(descriptor, layer.period);
            // A sample needs a window of 60 bars and 20 more for its outcomes, so 80 is the least
            // that can yield one. Too short a series is passed over without being noted as a
            // failure.
            if (!bars || bars->count() <= 79) continue;
            if (libraryRefuses(library, code)) {
                run.failures.push_back(gbkFormat("%s %s库已满", code.c_str(), layer.displayName));
                continue;
            }
            // Appends only bars newer than the symbol's last record, so a plain scan continues
            // where the previous one stopped, while after a rebuild it starts from an empty
            // library.
            buildKlineSamples(library, barAlgo, code.c_str(), bars->opens, bars->highs, bars->lows, bars->closes,
                              bars->times, bars->count());
        }
        library.close();
    }
    // Without a price tick the features of the tick layer cannot be computed. The scan still
    // counts as finished, and the closing text says that the layer was skipped.
    if (!(run.minTick > 0)) return true;
    const MicroTickAlgo tickAlgo;
    const std::string path = patternLibraryPath(run.product, "tick", tickAlgo.name());
    PatternFileGuard guard(path);
    PatternLibrary library;
    if (path.empty() || !library.open(path, tickAlgo.name(), tickAlgo.version(), tickAlgo.dimension(), kTickWindow)) {
        // Unlike a bar library, a tick library that does not open is only noted: the bar layers
        // are complete by now and their result stands.
        run.failures.push_back(gbk("tick库打开"));
        return true;
    }
    for (int i = 1; i <= n; ++i) {
        if (qk_task_cancel::isCancelled()) return false;
        const std::string& code = run.contracts[static_cast<std::size_t>(i - 1)];
        run.report(gbkFormat("扫描 tick %s (%d/%d)", code.c_str(), i, n), 75 + 25 * i / n);
        TickStore store;
        const std::string storePath = tickStorePath(code);
        // Fewer than 300 ticks do not fill one window.
        if (storePath.empty() || !store.open(storePath, PatternFileMode::ReadOnly) || store.ticks().size() <= 299) continue;
        if (libraryRefuses(library, code)) {
            run.failures.push_back(gbkFormat("%s tick库已满", code.c_str()));
            continue;
        }
        buildTickSamples(library, tickAlgo, code.c_str(), store.ticks().data(), static_cast<std::int32_t>(store.ticks().size()),
                         run.minTick);
    }
    return true;
}

// T must be the type that was posted under the message, because the payload arrives as a bare
// integer and is deleted as T.
template <typename T>
void releasePayload(platform::ui::WPARAM, platform::ui::LPARAM payload) {
    delete reinterpret_cast<T*>(payload);
}

template <typename T>
void postPayload(platform::ui::HWND window, unsigned message, std::unique_ptr<T> payload) {
    // Ownership ends only after the post is accepted; a refused payload is freed when the
    // unique_ptr goes out of scope.
    if (platform::ui::PostMessage(window, message, 0, reinterpret_cast<platform::ui::LPARAM>(payload.get()))) {
        payload.release();
    }
}

}  // namespace

// Adds the contracts that have a folder in the bar cache to those already in the list, so the
// caller's entries come first. For product "ab", the folder "AB12" fits, while "ab" has no number
// and "abc12" belongs to another product.
void listLocalContracts(const std::string& product, std::vector<std::string>& list) {
    if (!isPatternCode(product)) return;
    const std::string folder = KlineDiskCache::instance().basePath() + klineMarketFolder(static_cast<int>(kFuturesKind));
    const std::string lowerProduct = lowerPatternCode(product);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    std::size_t seen = 0;
    // A missing folder sets ec at once and the loop does not start; an error on the way ends it
    // with what was found so far. The cap counts visited entries, not accepted ones.
    for (; !ec && it != std::filesystem::directory_iterator() && seen < kMaxLocalFolders; it.increment(ec), ++seen) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (name.size() <= product.size() || !isPatternCode(name)) continue;
        if (lowerPatternCode(name.substr(0, product.size())) != lowerProduct) continue;
        // Cannot run past the end, since names no longer than the product were skipped above.
        const char next = name[product.size()];
        if (next < '0' || next > '9') continue;
        bool listed = false;
        for (const std::string& code : list) listed = listed || code == name;
        if (!listed) list.push_back(name);
    }
}

// Adds four lines, one for each bar layer and one for ticks. A library that is missing or does not
// open is shown with 0 samples, and reading creates no files.
void buildLibraryStatusLines(const std::string& product, LibraryTaskResult& result) {
    const FormulaKlineAlgo barAlgo;
    for (int j = 0; j < kPatternTickLayer; ++j) {
        const PatternLayer& layer = patternLayer(j);
        const std::string path = patternLibraryPath(product, layer.key, layer.algorithm);
        std::size_t records = 0;
        if (!path.empty()) {
            PatternFileGuard guard(path);
            PatternLibrary library;
            if (library.open(path, barAlgo.name(), barAlgo.version(), barAlgo.dimension(), kBarWindow, PatternFileMode::ReadOnly)) {
                records = library.recordCount();
            }
        }
        result.statusLines.push_back(gbkFormat("%s层  样本 %d", layer.displayName, static_cast<int>(records)));
    }
    const MicroTickAlgo tickAlgo;
    const std::string path = patternLibraryPath(product, "tick", tickAlgo.name());
    std::size_t records = 0;
    if (!path.empty()) {
        PatternFileGuard guard(path);
        PatternLibrary library;
        if (library.open(path, tickAlgo.name(), tickAlgo.version(), tickAlgo.dimension(), kTickWindow, PatternFileMode::ReadOnly)) {
            records = library.recordCount();
        }
    }
    // The tick line also sums up the raw stores of the contracts found locally: their ticks
    // together and the latest day among them.
    std::vector<std::string> local;
    listLocalContracts(product, local);
    long long totalTicks = 0;
    std::int32_t lastDate = 0;
    for (const std::string& code : local) {
        TickStore store;
        const std::string storePath = tickStorePath(code);
        if (storePath.empty() || !store.open(storePath, PatternFileMode::ReadOnly)) continue;
        totalTicks += static_cast<long long>(store.ticks().size());
        lastDate = std::max(lastDate, store.lastDate());
    }
    result.statusLines.push_back(
        gbkFormat("tick层 样本 %d  (btk积累 %lld 笔, 至 %d)", static_cast<int>(records), totalTicks, lastDate));
}

// Brings one period of one contract up to date. The lookback matters only when nothing is cached;
// otherwise the start follows from the last stored bar.
bool downloadBarsForPeriod(const std::string& contract, int period, std::int64_t lookbackSeconds) {
    KlineCacheStore& store = KlineDiskCache::instance();
    const KlineContractRef ref = futuresRef(contract);
    const std::int64_t now = nowSeconds();
    KlineBarSeries cached;
    if (!cachedBars(store, ref, period, cached)) return fetchAndStore(store, ref, period, now - lookbackSeconds, nullptr);
    std::int64_t begin = store.readLastRecordTime(ref, period);
    const std::int64_t margin = isIntradayPeriod(period) ? 300 : 0;
    if (begin != 0) {
        // Re-reads the last 300 s of an intraday period, so bars near the end of the cache are
        // fetched again and merged: a last time of 10000 asks from 9700.
        begin -= margin;
    } else if (period == 2) {
        // Bars are cached but no last time is known, so a fixed reach per period takes over, here
        // 6 days plus the margin.
        begin = now - 518'400 - 300;
    } else if (period == 6) {
        begin = now - 8'640'000 - 300;
    } else if (period == 16) {
        begin = now - 94'608'000;
    } else {
        begin = -margin;
    }
    return fetchAndStore(store, ref, period, begin, &cached);
}

std::unique_ptr<LibraryTaskResult> computePatternLibraryTask(int type, const std::string& product,
                                                             const std::vector<std::string>& contracts, double minTick,
                                                             const PatternProgressSink& progress) {
    auto result = std::make_unique<LibraryTaskResult>();
    // Comes before any task, as the libraries and tick stores are created inside these folders.
    makeDirectories(patternDataDir() + "/btk");
    std::vector<std::string> list;
    for (const std::string& code : contracts) {
        // Codes that cannot serve as file names are dropped without a message; the rest are
        // lower-cased to match the library symbols and store paths.
        if (isPatternCode(code)) list.push_back(lowerPatternCode(code));
    }
    listLocalContracts(product, list);
    // The run refers to `list`, which is therefore declared before it and must not be replaced
    // while the run is in use.
    TaskRun run{product, list, minTick, progress, {}};
    if (list.empty()) {
        // Statistics need no contracts, so an empty list is an error only for the other tasks.
        if (type == kPatternTaskStatistics) {
            result->message = gbk("统计已刷新");
        } else {
            result->ok = false;
            result->message = gbk("该品种没有任何合约数据来源(合约池未就绪且本地无历史目录)");
        }
    } else if (type == kPatternTaskDownload) {
        if (!downloadAll(run)) {
            result->ok = false;
            result->message = gbk("任务已取消");
        } else {
            result->message = finalText("下载/补齐完成", run.failures);
        }
    } else if (type == kPatternTaskScan || type == kPatternTaskRebuild) {
        bool openFailed = false;
        const bool finished = scanAll(run, type == kPatternTaskRebuild, *result, openFailed);
        // The message is already set and the status lines are left out, unlike after a cancelled
        // task, which still gets them.
        if (openFailed) return result;
        if (!finished) {
            result->ok = false;
            result->message = gbk("任务已取消");
        } else {
            const bool rebuild = type == kPatternTaskRebuild;
            const char* done = minTick > 0 ? (rebuild ? "全量重建完成" : "扫描建库完成")
                                           : (rebuild ? "全量重建完成(minTick 未知, tick层跳过)"
                                                      : "扫描建库完成(minTick 未知, tick层跳过)");
            result->message = finalText(done, run.failures);
        }
    } else {
        // Statistics do no work of their own; the status lines added below are the answer.
        result->message = gbk("统计已刷新");
    }
    // A task that ran to its end still reports not ok if any contract or library failed; the text
    // names them.
    if (!run.failures.empty()) result->ok = false;
    buildLibraryStatusLines(product, *result);
    return result;
}

void runPatternLibraryTask(platform::ui::HWND paneWindow, int type, const std::string& product,
                           const std::vector<std::string>& contracts, double minTick) {
    // The sink copies the window handle and is called from within the computation, so progress
    // posts go out before the result is posted.
    const PatternProgressSink sink = [paneWindow](std::unique_ptr<ProgressMessage> message) {
        postPayload(paneWindow, kPatternProgressMessage, std::move(message));
    };
    postPayload(paneWindow, kPatternTaskResultMessage, computePatternLibraryTask(type, product, contracts, minTick, sink));
}

void registerPatternTaskReleasers() {
    // The types must match those posted under each message, or an undelivered payload would be
    // deleted as the wrong type.
    platform::ui::SetPostedPayloadReleaser(kPatternProgressMessage, &releasePayload<ProgressMessage>);
    platform::ui::SetPostedPayloadReleaser(kPatternTaskResultMessage, &releasePayload<LibraryTaskResult>);
}

}  // namespace tillerbay
