#pragma once
// The data part of the option overview pane: it builds the product's option chain, loads the day bars
// of the underlyings and of the chosen expiries' options on a loader thread, fetches market snapshots
// at most once a minute on a snapshot thread (with the day-bar files as fallback), and refreshes the
// underlyings' quotes and the chain's smiles once a second from its 16 ms data timer.
//
// Threads: everything but the two loader bodies runs on the UI thread, which alone touches the chain.
// The loaders build their results apart and hand them over with the message that announces them:
// kDataChangedMessage (0xC40; lParam 0 quotes or the underlyings' bars, 1 the options' bars) carries
// finished day series, kSnapshotsReadyMessage (0xC42) finished snapshots; the window procedure calls
// onDataChanged / onSnapshotsReady, which apply them. No batch starts while one runs, so the UI thread
// never waits on a download. Product and option codes are checked before they become file names or
// URL values; files are found under the program root.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/kline_bar_series.h"
#include "app/task_cancel.h"
#include "contract/frontend_services.h"
#include "options/chain/option_chain.h"
#include "platform/ui/types.h"

namespace options {

inline constexpr platform::ui::UINT kDataChangedMessage = 0xC40;
inline constexpr platform::ui::UINT kSnapshotsReadyMessage = 0xC42;
inline constexpr std::uintptr_t kDataTimerId = 1200;
inline constexpr int kDataTimerMs = 16;
inline constexpr int kDayPeriod = 16;
inline constexpr int kMaxCodeLength = 32;

// What the data part asks of the rest of the program; the defaults use the application's services.
struct OverviewDataSources {
    std::string root;  // the program root ("" means the application's root directory)
    // The product's underlyings (one per expiry), owned by the product index.
    std::function<std::vector<const tillerbay::ZRContract*>(int exchangeKind, const char* product)> queryUnderlyings;
    // Requests a contract's day bars from the data service into the K-line cache.
    std::function<void(const tillerbay::ZRContract& contract)> downloadDayBars;
    // Completes a contract's day bars in the cache when bars are missing.
    std::function<void(const tillerbay::ZRContract& contract)> completeDayBars;
    // The contract's day series from the K-line cache.
    std::function<std::optional<KlineBarSeries>(const tillerbay::ZRContract& contract)> loadDaySeries;
    std::function<bool(const std::vector<std::string>& codes, std::vector<tillerbay::MarketSnapshotRecord>& out)>
        fetchSnapshots;
    // The latest quote of a code in the client proxy's contract table.
    std::function<bool(int exchangeKind, const char* code, QKTick& out)> latestQuote;
    // Local time in seconds.
    std::function<std::int64_t()> now;
};
OverviewDataSources defaultOverviewDataSources();

// Letters, digits and the marks real codes use ("-", "_", ".", "&"), 1 to 32 characters, not
// starting with a dot.
bool isSafeContractCode(const std::string& code);

// The last time of a day-bar file's bars: the close of the last record and of the one before it.
struct DayFileTail {
    std::int64_t lastTime = 0;
    double lastClose = 0;
    double previousClose = 0;
    std::size_t records = 0;
};
// Reads the tail of a day-bar file: none when the file does not open; records 0 for a file without one.
std::optional<DayFileTail> readDayFileTail(const std::string& path);
// The day-bar file of a code in a market folder under the root ("data/kline/<market>/<code>/ds_<code>_day.data").
std::string dayFilePath(const std::string& root, const char* market, const std::string& lowerCode);
// The whole day series of a file (time and close per bar); none when it does not open.
std::optional<KlineBarSeries> readDayFile(const std::string& path, const std::string& name);

// Whether a last-download time (epoch seconds) fell in trading hours: weekday, and hhmm of China time
// (UTC for exchange kind 7) in 0900..1500, 2100..2359 or at most 0230.
bool lastDownloadInTradingHours(std::int64_t lastDownload, int exchangeKind);

// The quote tick of a snapshot (levels 2 to 5 not copied); its open-interest change is the change from
// the previous day's open interest.
QKTick snapshotToTick(const tillerbay::MarketSnapshotRecord& snapshot, int exchangeKind);
// Epoch seconds of a snapshot's China trading date and time of day; a night-session time is dated
// from the trading day before (evening) or the day after it (after midnight). 0 without a date.
std::int64_t snapshotReceiveTime(std::int32_t tradingDate, std::int32_t timeOfDay);
// The trading date (yyyymmdd) of a snapshot record.
std::int32_t snapshotTradingDate(const tillerbay::MarketSnapshotRecord& snapshot);
// A snapshot from the tail of a day-bar file: last price the last close, pre-settlement the close
// before it, trading date and time of day from the last bar's time.
tillerbay::MarketSnapshotRecord snapshotFromDayFile(const std::string& code, const DayFileTail& tail);

class OptionOverviewData {
public:
    explicit OptionOverviewData(OverviewDataSources sources = defaultOverviewDataSources());
    ~OptionOverviewData();
    OptionOverviewData(const OptionOverviewData&) = delete;
    OptionOverviewData& operator=(const OptionOverviewData&) = delete;

    // The window messages and the timer go to (null: none; the loaders then post nothing).
    void bindWindow(platform::ui::HWND window);
    // Rebuilds the chain for the product, starts the loader and the data timer; false (nothing
    // changed) for a product whose code cannot be used.
    bool setProduct(const tillerbay::ZRContract& product);
    void selectExpiry(int index);
    void stopDayBarLoad();
    // Tells a running load to stop at its next check (and lower layers through its cancel token)
    // without waiting for it.
    void requestDayBarStop();
    void startDayBarLoad();
    // Stops both threads (also done by the destructor).
    void close();

    // UI thread: the data timer, and the two messages.
    void onDataTimer();
    void onSnapshotsReady();
    // Applies the day series the loader handed over; true when any arrived.
    bool onDataChanged(platform::ui::LPARAM lParam);

    OptionChain* chain() { return chain_.get(); }
    const tillerbay::ZRContract* product() const { return product_.get(); }
    bool loading() const { return loading_.load(); }
    bool snapshotBatchRunning() const { return snapshotRunning_.load(); }
    double progress() const;
    std::string progressText() const;
    std::int64_t lastKlineDownload() const { return lastKlineDownload_.load(); }
    const std::vector<std::int32_t>& expiriesToLoad() const { return expiriesToLoad_; }
    int loaderStarts() const { return loaderStarts_; }
    // The last-download file of the current product.
    std::string lastDownloadPath() const;

    double interestRate = -1;  // the pane's rate; used when >= 0
    bool busy = false;         // the pane is busy (no timer work meanwhile)

private:
    struct Handover;
    void buildChain();
    void dayBarBody(std::shared_ptr<qk_task_cancel::Token> token);
    void snapshotBody(std::vector<std::string> codes, std::shared_ptr<qk_task_cancel::Token> token);
    void startSnapshotBatch();
    void post(platform::ui::UINT message, platform::ui::LPARAM lParam);
    void handOver(std::string key, KlineBarSeries series);
    void readLastDownload();
    void writeLastDownload();
    std::string rootDir() const;

    OverviewDataSources sources_;
    platform::ui::HWND window_ = nullptr;
    std::unique_ptr<tillerbay::ZRContract> product_;
    std::unique_ptr<OptionChain> chain_;

    // The loader's view of the chain, copied on the UI thread before each start.
    struct LoadItem {
        std::string key;  // where the series goes
        std::unique_ptr<tillerbay::ZRContract> contract;
    };
    std::vector<LoadItem> underlyingItems_;
    std::vector<LoadItem> optionItems_;

    std::thread dayBarThread_;
    std::shared_ptr<qk_task_cancel::Token> dayBarToken_;
    std::atomic<bool> dayBarStop_{false};
    std::atomic<bool> loading_{false};
    std::atomic<std::int64_t> lastKlineDownload_{0};
    mutable std::mutex progressMutex_;
    double progress_ = 0;        // guarded by progressMutex_
    std::string progressText_;   // guarded by progressMutex_

    std::mutex handoverMutex_;
    std::vector<std::pair<std::string, KlineBarSeries>> handedSeries_;  // guarded by handoverMutex_

    std::mutex snapshotMutex_;
    std::vector<tillerbay::MarketSnapshotRecord> snapshots_;  // guarded by snapshotMutex_
    std::thread snapshotThread_;
    std::shared_ptr<qk_task_cancel::Token> snapshotToken_;
    std::atomic<bool> snapshotRunning_{false};
    std::atomic<bool> closing_{false};
    std::int64_t lastQuoteSecond_ = 0;
    std::int64_t lastSnapshotBatch_ = 0;
    std::set<std::int32_t> selectedExpiries_;
    std::atomic<bool> allExpiries_{false};
    std::vector<std::int32_t> expiriesToLoad_;
    int loaderStarts_ = 0;
};

}  // namespace options
