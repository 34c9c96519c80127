/*
 * Builds the option chain of a product and keeps it filled from day bars, market snapshots and
 * live quotes. setProduct rebuilds the chain on the UI thread and starts a day-bar loader;
 * onDataTimer takes live quotes at most once a second and starts a snapshot batch about once a
 * minute. The two worker threads never write the chain: they leave results in handedSeries_ and
 * snapshots_ under a mutex and post a message, and onDataChanged or onSnapshotsReady moves them in
 * on the UI thread. Both threads use this object's members, so close joins them before it goes.
 */
#include "options/chain/overview_data.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <json/json.h>

#include "app/contract_pickers.h"
#include "app/kestrune_app.h"
#include "app/md_http_client.h"
#include "contract/json_file.h"
#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "options/chain/chain_measures.h"
#include "options/chain/option_filter.h"
#include "options/pricing/trading_days.h"
#include "paperctp/paper_dates.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "platform/ui/timers.h"
#include "platform/ui/window.h"

namespace options {

namespace {

using tillerbay::MarketSnapshotRecord;
using tillerbay::ZRContract;

// Day files hold an 8-byte header and then 24-byte records, of which this code reads an int32 time
// at offset 0 and a float close at offset 16.
constexpr std::size_t kDayFileHeader = 8;
constexpr std::size_t kDayFileRecord = 24;
constexpr const char* kMarketFolders[] = {"china_future_option", "china_future"};

std::string lowerCase(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is required: tolower is undefined for negative values other
        // than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

template <typename T>
T readAt(const char* bytes, std::size_t offset) {
    // Copying the bytes avoids a misaligned or wrongly typed pointer read; the caller must make
    // sure that offset plus the size of T lies within the buffer.
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Gives the loader its own descriptor, so a load never works on an object the chain owns. Only the
// fields set here are carried over; a load that comes to depend on another field needs it added.
std::unique_ptr<ZRContract> loadCopy(const ZRContract& contract) {
    auto copy = std::make_unique<ZRContract>(contract.contract, contract.contractType);
    copy->exchange_type = contract.exchange_type;
    std::memcpy(copy->underlying, contract.underlying, sizeof copy->underlying);
    std::memcpy(copy->contractMonth, contract.contractMonth, sizeof copy->contractMonth);
    std::memcpy(copy->product, contract.product, sizeof copy->product);
    copy->isMultiLeg = contract.isMultiLeg;
    return copy;
}

}  // namespace

// Codes become folder and file names in dayFilePath and lastDownloadPath. Refusing slashes and a
// leading dot keeps a code to a single path component, so ".." or "a/b" is turned down.
bool isSafeContractCode(const std::string& code) {
    if (code.empty() || code.size() > static_cast<std::size_t>(kMaxCodeLength) || code.front() == '.') {
        return false;
    }
    return std::all_of(code.begin(), code.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' || c == '&';
    });
}

std::string dayFilePath(const std::string& root, const char* market, const std::string& lowerCode) {
    return root + "/data/kline/" + market + "/" + lowerCode + "/ds_" + lowerCode + "_day.data";
}

// Returns nullopt only when the file cannot be opened; a file without a complete record gives a
// series with no bars. The single stored close fills all four prices of a bar, and its last field
// is 0.
std::optional<KlineBarSeries> readDayFile(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KlineBarSeries series;
    series.name = name;
    series.periodCode = kDayPeriod;
    // The bound drops a partly written last record. A file of 60 bytes yields records at 8 and 32;
    // the next would end at 80 and is not read.
    for (std::size_t at = kDayFileHeader; at + kDayFileRecord <= bytes.size(); at += kDayFileRecord) {
        const double close = readAt<float>(bytes.data(), at + 16);
        series.bars.push_back({readAt<std::int32_t>(bytes.data(), at), close, close, close, close, 0});
    }
    return series;
}

// Reads at most the last two records, so the cost does not grow with the length of the file.
// Nullopt means the file could not be opened, while zero records means it is too short or the read
// failed.
std::optional<DayFileTail> readDayFileTail(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return std::nullopt;
    }
    // tellg gives -1 on failure; clamping to 0 keeps the cast from turning that into a huge size.
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg()));
    DayFileTail tail;
    tail.records = size >= kDayFileHeader ? (size - kDayFileHeader) / kDayFileRecord : 0;
    if (tail.records == 0) {
        return tail;
    }
    const std::size_t wanted = std::min<std::size_t>(2, tail.records);
    std::string bytes(wanted * kDayFileRecord, '\0');
    // With 5 records and 2 wanted, the read starts at 8 + 3 * 24 = 80, the fourth record. The
    // newest one then sits at offset 24 of the buffer and the one before it at 0.
    in.seekg(static_cast<std::streamoff>(kDayFileHeader + (tail.records - wanted) * kDayFileRecord));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        tail.records = 0;
        return tail;
    }
    const std::size_t last = (wanted - 1) * kDayFileRecord;
    tail.lastTime = readAt<std::int32_t>(bytes.data(), last);
    tail.lastClose = readAt<float>(bytes.data(), last + 16);
    tail.previousClose = wanted == 2 ? readAt<float>(bytes.data(), 16) : 0.0;
    return tail;
}

bool lastDownloadInTradingHours(std::int64_t lastDownload, int exchangeKind) {
    ZoneTime z{};
    if (!breakDownAtZone(lastDownload, exchangeKind == 7 ? 0 : kChinaZoneOffset, &z)) {
        return false;
    }
    // Joins hour and minute into one number, so 21:05 becomes 2105. The night session crosses
    // midnight and therefore needs two ranges, 2100 to 2359 and 0 to 230. A time that cannot be
    // broken down counts as outside.
    const int hhmm = z.hour * 100 + z.minute;
    return z.weekday >= 1 && z.weekday <= 5 && ((hhmm >= 900 && hhmm <= 1500) || (hhmm >= 2100 && hhmm <= 2359) || hhmm <= 230);
}

std::int32_t snapshotTradingDate(const MarketSnapshotRecord& snapshot) {
    // The trading date is read from the raw bytes at offset 32 as a year-month-day number.
    // snapshotFromDayFile writes the same offset, so the two must change together.
    return readAt<std::int32_t>(reinterpret_cast<const char*>(&snapshot), 32);
}

// Turns a trading date and the seconds since local midnight into epoch seconds. A missing date
// gives 0, which isQuoteFresh takes as an unknown time and does not treat as stale.
std::int64_t snapshotReceiveTime(std::int32_t tradingDate, std::int32_t timeOfDay) {
    if (tradingDate < 1) {
        return 0;
    }
    // A night session belongs to the next trading day: its evening is the calendar day of the
    // trading day before, its hours after midnight the day after that.
    constexpr std::int32_t kNightStart = 20 * 3600;
    constexpr std::int32_t kNightEnd = 3 * 3600;
    // For a Monday trading date after a normal week, 36000 (10:00) stays on Monday, 75600 (21:00)
    // moves to Friday evening, and 3600 (01:00) becomes Friday plus one day, early Saturday.
    std::int64_t day = paperCTP::ymdToDayNumber(tradingDate);
    if (timeOfDay >= kNightStart) {
        day = paperCTP::ymdToDayNumber(previousTradingDay(tradingDate, 30));
    } else if (timeOfDay < kNightEnd) {
        day = paperCTP::ymdToDayNumber(previousTradingDay(tradingDate, 30)) + 1;
    }
    return day * 86400 + timeOfDay - kChinaZoneOffset;
}

QKTick snapshotToTick(const MarketSnapshotRecord& s, int exchangeKind) {
    QKTick tick{};
    // The precision stops the copy after 31 characters even if the record's code has no
    // terminator.
    std::snprintf(tick.instrumentId, sizeof tick.instrumentId, "%.31s", s.code);
    tick.exchangeType = static_cast<std::uint8_t>(exchangeKind);
    tick.receiveTimeSec = snapshotReceiveTime(snapshotTradingDate(s), s.timeOfDay);
    tick.lastPrice = s.lastPrice;
    tick.bidPrice1 = s.bidPrice;
    tick.askPrice1 = s.askPrice;
    tick.bidVolume1 = s.bidVolumes[0];
    tick.askVolume1 = s.askVolumes[0];
    tick.upperLimitPrice = s.upperLimitPrice;
    tick.lowerLimitPrice = s.lowerLimitPrice;
    tick.volume = s.volume;
    tick.openInterest = static_cast<std::int32_t>(s.openInterest);
    // The record's quantity at offset 128 is the previous day's open interest: the tick keeps the
    // day's change, from which the views read the previous value back.
    tick.openInterestDelta = tick.openInterest - static_cast<std::int32_t>(s.furtherQuantity);
    tick.turnover = s.turnover;
    // The previous day's reference price of the quote: the pre-settlement price.
    tick.preClosePrice = s.preSettlementPrice;
    return tick;
}

// Stands in for a snapshot the server did not return, using the last close and its time. Fields
// not set here stay zero, bid and ask included, and the previous close is 0 when the file has a
// single record.
MarketSnapshotRecord snapshotFromDayFile(const std::string& code, const DayFileTail& tail) {
    MarketSnapshotRecord s{};
    std::snprintf(s.code, sizeof s.code, "%.31s", code.c_str());
    s.lastPrice = tail.lastClose;
    s.preSettlementPrice = tail.records > 1 ? tail.previousClose : 0.0;
    const std::int64_t local = tail.lastTime + kChinaZoneOffset;
    // Integer division truncates toward zero, so negative times need the shift to round down. For
    // local = -1 the day is -86400 / 86400 = -1 and the time of day comes out as 86399, not -1.
    const std::int64_t day = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const std::int32_t date = paperCTP::dayNumberToYmd(day);
    std::memcpy(reinterpret_cast<char*>(&s) + 32, &date, sizeof date);
    s.timeOfDay = static_cast<std::int32_t>(local - day * 86400);
    return s;
}

// Binds the data hooks to the application's real services. Callers test each hook before use, so a
// set with some of them empty also works.
OverviewDataSources defaultOverviewDataSources() {
    OverviewDataSources s;
    s.queryUnderlyings = [](int kind, const char* product) { return queryContractsByProduct(kind, product); };
    s.downloadDayBars = [](const ZRContract& contract) {
        std::unique_ptr<ZRContract> copy = loadCopy(contract);
        copy->downloadChartData(kDayPeriod, 0);
    };
    s.completeDayBars = [](const ZRContract& contract) {
        const tillerbay::ContractAppServices services = tillerbay::contractAppServices();
        if (services.loadKlineSeries) {
            std::unique_ptr<ZRContract> copy = loadCopy(contract);
            services.loadKlineSeries(*copy, kDayPeriod, 0);
        }
    };
    s.loadDaySeries = [](const ZRContract& contract) -> std::optional<KlineBarSeries> {
        const std::string code = lowerCase(contract.contract);
        // The first folder whose file opens wins, even if that file holds no complete record.
        for (const char* market : kMarketFolders) {
            std::optional<KlineBarSeries> series = readDayFile(dayFilePath(appRootDir(), market, code), contract.contract);
            if (series) {
                return series;
            }
        }
        return std::nullopt;
    };
    s.fetchSnapshots = [](const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out) {
        return fetchMarketSnapshots(codes, out);
    };
    s.latestQuote = [](int kind, const char* code, QKTick& out) {
        // The proxy may be null, in which case the quote counts as not found and the stored one
        // stays.
        tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
        return proxy != nullptr && proxy->findContract(static_cast<std::uint32_t>(kind), code, out);
    };
    s.now = [] { return nowSeconds(); };
    return s;
}

OptionOverviewData::OptionOverviewData(OverviewDataSources sources) : sources_(std::move(sources)) {}

OptionOverviewData::~OptionOverviewData() { close(); }

void OptionOverviewData::close() {
    // Set before any join, so that snapshotBody leaves at its next check and startDayBarLoad
    // refuses to begin a new load.
    closing_.store(true);
    stopDayBarLoad();
    if (snapshotToken_ != nullptr) {
        snapshotToken_->cancel();
    }
    if (snapshotThread_.joinable()) {
        // The thread captured this, so the object must not be destroyed while it still runs;
        // cancelling the token first is meant to shorten the wait.
        snapshotThread_.join();
    }
    if (window_ != nullptr && platform::ui::IsWindow(window_)) {
        platform::ui::KillTimer(window_, kDataTimerId);
    }
}

void OptionOverviewData::bindWindow(platform::ui::HWND window) { window_ = window; }

std::string OptionOverviewData::rootDir() const { return sources_.root.empty() ? appRootDir() : sources_.root; }

std::string OptionOverviewData::lastDownloadPath() const {
    return product_ == nullptr ? std::string() : rootDir() + "/data/lastdownloadtime/" + product_->contract + ".json";
}

// The lock covers one value per call, so a progress figure and a text fetched one after the other
// may come from different updates.
double OptionOverviewData::progress() const {
    std::lock_guard<std::mutex> lock(progressMutex_);
    return progress_;
}

std::string OptionOverviewData::progressText() const {
    std::lock_guard<std::mutex> lock(progressMutex_);
    return progressText_;
}

// Called from the worker threads too. Posting does not wait for the UI thread, which may itself be
// waiting in a join; a call that waited for it could deadlock there.
void OptionOverviewData::post(platform::ui::UINT message, platform::ui::LPARAM lParam) {
    if (window_ != nullptr && platform::ui::IsWindow(window_)) {
        platform::ui::PostMessage(window_, message, 0, lParam);
    }
}

// Switches to another product and returns false, leaving the current one untouched, when its code
// is refused.
bool OptionOverviewData::setProduct(const ZRContract& product) {
    if (!isSafeContractCode(product.contract)) {
        TracePrintUtf8("[波动率窗] product code \"%.40s\" refused: not a contract code\n", product.contract);
        return false;
    }
    // The loader reads product_ for its exchange type and for the download-time path, so it must
    // have ended before product_ is replaced.
    stopDayBarLoad();
    product_.reset(product.clone());
    selectedExpiries_.clear();
    expiriesToLoad_.clear();
    // Zero makes the next effective timer tick see more than 60 seconds elapsed and request
    // snapshots of the new contracts without delay.
    lastSnapshotBatch_ = 0;
    buildChain();
    startDayBarLoad();
    if (window_ != nullptr) {
        platform::ui::SetTimer(window_, kDataTimerId, kDataTimerMs);
    }
    return true;
}

// Refills the existing OptionChain object rather than replacing it. A negative interestRate leaves
// the chain's rate alone, and resetOptionChain keeps whichever rate is set.
void OptionOverviewData::buildChain() {
    if (chain_ == nullptr) {
        chain_ = std::make_unique<OptionChain>();
    }
    if (interestRate >= 0) {
        chain_->rate = interestRate;
    }
    resetOptionChain(*chain_);
    chain_->productContract.reset(product_->clone());
    const int kind = static_cast<int>(product_->exchange_type);
    if (sources_.queryUnderlyings) {
        chain_->underlyings = sources_.queryUnderlyings(kind, product_->contract);
    }
    for (const ZRContract* u : chain_->underlyings) {
        // An underlying without a month text has no chain key and so gets no option lists.
        if (u == nullptr || u->contractMonth[0] == '\0') {
            continue;
        }
        const std::string key = chainKeyOf(*u);
        chain_->callsByKey[key] = optionChainFilter(kind, *u, 1);
        chain_->putsByKey[key] = optionChainFilter(kind, *u, -1);
    }
}

// Adds one expiry to those whose options are loaded, or all of them for a negative index.
// Repeating a choice does nothing, nor does picking a single expiry once all are chosen. Otherwise
// the load restarts with the full selection: picking 2 after 0 loads both again.
void OptionOverviewData::selectExpiry(int index) {
    if (index >= 0) {
        if (allExpiries_.load() || !selectedExpiries_.insert(index).second) {
            return;
        }
    } else if (allExpiries_.exchange(true)) {
        return;
    }
    stopDayBarLoad();
    expiriesToLoad_.clear();
    if (allExpiries_.load()) {
        const int n = chain_ != nullptr ? static_cast<int>(chain_->underlyings.size()) : 0;
        for (int i = 0; i < n; ++i) {
            expiriesToLoad_.push_back(i);
        }
    } else {
        expiriesToLoad_.assign(selectedExpiries_.begin(), selectedExpiries_.end());
    }
    startDayBarLoad();
}

// Asks the loader to stop without waiting for it. Code that goes on to change data the loader
// reads must use stopDayBarLoad, which also joins.
void OptionOverviewData::requestDayBarStop() {
    dayBarStop_.store(true);
    if (dayBarToken_ != nullptr) {
        dayBarToken_->cancel();
    }
    loading_.store(false);
}

void OptionOverviewData::stopDayBarLoad() {
    requestDayBarStop();
    if (dayBarThread_.joinable()) {
        dayBarThread_.join();
    }
}

void OptionOverviewData::startDayBarLoad() {
    // The old thread iterates over the item lists cleared below, so it must be joined first.
    stopDayBarLoad();
    if (product_ == nullptr || chain_ == nullptr || closing_.load()) {
        return;
    }
    // The loader works on copies of what it loads; the chain stays the UI thread's.
    underlyingItems_.clear();
    optionItems_.clear();
    for (const ZRContract* u : chain_->underlyings) {
        if (u != nullptr && isSafeContractCode(u->contract)) {
            // Underlyings are stored under their chain key and options under their contract code,
            // the two kinds of key seriesByCode expects.
            underlyingItems_.push_back({chainKeyOf(*u), loadCopy(*u)});
        }
    }
    for (std::int32_t index : expiriesToLoad_) {
        if (index < 0 || index >= static_cast<std::int32_t>(chain_->underlyings.size()) ||
            chain_->underlyings[static_cast<std::size_t>(index)] == nullptr) {
            continue;
        }
        const std::string key = chainKeyOf(*chain_->underlyings[static_cast<std::size_t>(index)]);
        for (const auto* map : {&chain_->callsByKey, &chain_->putsByKey}) {
            const auto it = map->find(key);
            if (it == map->end()) {
                continue;
            }
            for (const auto& option : it->second) {
                if (isSafeContractCode(option->contract)) {
                    optionItems_.push_back({option->contract, loadCopy(*option)});
                }
            }
        }
    }
    // Cleared only after the join; earlier, the previous loader could miss its stop request and
    // carry on.
    dayBarStop_.store(false);
    dayBarToken_ = std::make_shared<qk_task_cancel::Token>();
    ++loaderStarts_;
    if (window_ != nullptr) {
        // Must precede the thread start: with a window, dayBarBody takes a false loading_ as a
        // stop request and could return before loading anything.
        loading_.store(true);
    }
    dayBarThread_ = std::thread([this, token = dayBarToken_] { dayBarBody(token); });
    if (window_ != nullptr && platform::ui::IsWindow(window_)) {
        platform::ui::InvalidateRect(window_, nullptr, false);
    }
}

// Holds the lock just long enough to append, so the UI thread is never kept waiting for a
// download.
void OptionOverviewData::handOver(std::string key, KlineBarSeries series) {
    std::lock_guard<std::mutex> lock(handoverMutex_);
    handedSeries_.emplace_back(std::move(key), std::move(series));
}

// A missing file sets the time to 0, which makes dayBarBody write a first stamp; a file without a
// numeric time leaves the value as it was.
void OptionOverviewData::readLastDownload() {
    std::ifstream in(lastDownloadPath());
    if (!in) {
        lastKlineDownload_.store(0);
        return;
    }
    Json::Value doc;
    Json::CharReaderBuilder builder;
    std::string errors;
    if (Json::parseFromStream(builder, in, &doc, &errors) && doc.isObject() && doc["m_lastDownloadKLineTime"].isNumeric()) {
        lastKlineDownload_.store(static_cast<std::int64_t>(doc["m_lastDownloadKLineTime"].asDouble()));
    }
}

void OptionOverviewData::writeLastDownload() {
    std::error_code ignored;
    std::filesystem::create_directories(rootDir() + "/data/lastdownloadtime", ignored);
    Json::Value doc(Json::objectValue);
    doc["m_lastDownloadKLineTime"] = static_cast<Json::Int64>(lastKlineDownload_.load());
    tillerbay::writeJsonFile(doc, lastDownloadPath());
}

// Runs on the loader thread: first the underlyings, then the options of the chosen expiries in two
// passes. Results go through handOver, and a message with 0 announces underlyings, one with 1
// options.
void OptionOverviewData::dayBarBody(std::shared_ptr<qk_task_cancel::Token> token) {
    qk_task_cancel::ScopedToken scope(token);
    if (product_ == nullptr) {
        return;
    }
    const bool hasWindow = window_ != nullptr;
    // Without a window loading_ stays false throughout, so it counts as a stop signal only when
    // there is one.
    auto stopped = [&] { return dayBarStop_.load() || (hasWindow && !loading_.load()); };
    auto setProgress = [&](const std::string& text, double value) {
        std::lock_guard<std::mutex> lock(progressMutex_);
        progressText_ = text;
        progress_ = value;
    };
    setProgress("", 0);
    // At least 1, so the division below is defined. With 4 underlyings and 16 options the progress
    // reaches 0.2 after the underlyings, stays there during the first option pass and climbs to 1
    // in the second.
    const std::size_t total = std::max<std::size_t>(1, underlyingItems_.size() + optionItems_.size());
    std::size_t done = 0;
    for (const LoadItem& item : underlyingItems_) {
        if (stopped()) {
            return;
        }
        if (sources_.downloadDayBars) {
            sources_.downloadDayBars(*item.contract);
        }
        if (sources_.loadDaySeries) {
            if (std::optional<KlineBarSeries> series = sources_.loadDaySeries(*item.contract)) {
                handOver(item.key, std::move(*series));
            }
        }
        ++done;
        setProgress(item.contract->contract, static_cast<double>(done) / total);
    }
    post(kDataChangedMessage, 0);
    if (!optionItems_.empty()) {
        readLastDownload();
        const std::int64_t now = sources_.now ? sources_.now() : nowSeconds();
        const std::int64_t last = lastKlineDownload_.load();
        const bool inTradingHours = lastDownloadInTradingHours(last, static_cast<int>(product_->exchange_type));
        // Pass 0 hands over what is already on disk, so the views can draw early; pass 1 completes
        // each contract's bars and reads them again. The later series replaces the earlier one in
        // onDataChanged.
        for (int pass = 0; pass < 2; ++pass) {
            for (const LoadItem& item : optionItems_) {
                if (pass == 1 && sources_.completeDayBars) {
                    sources_.completeDayBars(*item.contract);
                }
                if (sources_.loadDaySeries) {
                    if (std::optional<KlineBarSeries> series = sources_.loadDaySeries(*item.contract)) {
                        handOver(item.key, std::move(*series));
                    }
                }
                if (pass == 1) {
                    ++done;
                    setProgress(item.contract->contract, static_cast<double>(done) / total);
                }
                if (stopped()) {
                    return;
                }
            }
            if (pass == 0) {
                post(kDataChangedMessage, 1);
            }
        }
        // The stamp is renewed if none existed or if the last one fell within trading hours; a
        // stamp from outside those hours is kept.
        if ((inTradingHours && now > last) || last == 0) {
            lastKlineDownload_.store(now);
            writeLastDownload();
        }
    }
    post(kDataChangedMessage, 1);
    setProgress("", 0);
    if (hasWindow) {
        loading_.store(false);
    }
}

// Moves the loader's series into the chain and tells whether there were any. One call takes
// everything waiting, so a later message may find nothing, as does one posted for quotes alone.
bool OptionOverviewData::onDataChanged(platform::ui::LPARAM) {
    std::vector<std::pair<std::string, KlineBarSeries>> arrived;
    {
        std::lock_guard<std::mutex> lock(handoverMutex_);
        // Swapping keeps the lock short; the conversion to chart series runs after it is released.
        arrived.swap(handedSeries_);
    }
    if (chain_ == nullptr) {
        return false;
    }
    for (auto& [key, series] : arrived) {
        chain_->seriesByCode[key] = toBarSeries(series);
        if (!isSafeContractCode(key) || chain_->callsByKey.count(key) != 0 || chain_->putsByKey.count(key) != 0) {
            continue;
        }
        for (const ZRContract* u : chain_->underlyings) {
            if (u != nullptr && chainKeyOf(*u) == key) {
                // Indexing creates the empty list, so later lookups by this chain key find an
                // entry.
                chain_->callsByKey[key];
                chain_->putsByKey[key];
            }
        }
    }
    return !arrived.empty();
}

// Does nothing while a load runs or busy is set; the snapshot and quote clocks then stand still
// and catch up on the first tick after.
void OptionOverviewData::onDataTimer() {
    if (chain_ == nullptr || busy || loading_.load()) {
        return;
    }
    const std::int64_t now = sources_.now ? sources_.now() : nowSeconds();
    // A batch started at second 1000 allows the next from 1060 on, or later if it is still
    // running, so batches never overlap.
    if (now - lastSnapshotBatch_ >= 60 && !snapshotRunning_.load()) {
        lastSnapshotBatch_ = now;
        startSnapshotBatch();
    }
    // Several ticks may fall within one second, and only the first does this work. Quotes are
    // stored before updateDynamicSkew so that it sees the newest prices.
    if (now != lastQuoteSecond_) {
        lastQuoteSecond_ = now;
        const int kind = product_ != nullptr ? static_cast<int>(product_->exchange_type) : -1;
        if (product_ != nullptr && sources_.latestQuote && kind >= 0 && kind <= 7) {
            for (const ZRContract* u : chain_->underlyings) {
                QKTick tick{};
                if (u != nullptr && sources_.latestQuote(kind, u->contract, tick)) {
                    chain_->quotesByCode[u->contract] = tick;
                }
            }
        }
        updateDynamicSkew(*chain_, now);
        post(kDataChangedMessage, 0);
    }
    if (window_ != nullptr && platform::ui::IsWindow(window_)) {
        platform::ui::InvalidateRect(window_, nullptr, false);
    }
}

// Collects the codes on the UI thread, because the chain may not be read from the worker. The
// worker gets its own list of strings.
void OptionOverviewData::startSnapshotBatch() {
    std::vector<std::string> codes;
    for (const ZRContract* u : chain_->underlyings) {
        if (u == nullptr) {
            continue;
        }
        codes.push_back(u->contract);
        for (const auto* map : {&chain_->callsByKey, &chain_->putsByKey}) {
            const auto it = map->find(chainKeyOf(*u));
            if (it != map->end()) {
                for (const auto& option : it->second) {
                    codes.push_back(option->contract);
                }
            }
        }
    }
    codes.erase(std::remove_if(codes.begin(), codes.end(), [](const std::string& c) { return !isSafeContractCode(c); }),
                codes.end());
    if (codes.empty()) {
        return;
    }
    // The previous batch has ended (a running one is never waited for); collect its thread.
    if (snapshotThread_.joinable()) {
        snapshotThread_.join();
    }
    snapshotToken_ = std::make_shared<qk_task_cancel::Token>();
    // Set before the thread exists. Were it set afterwards, a quick batch could store false first,
    // leaving the flag true and blocking later batches.
    snapshotRunning_.store(true);
    snapshotThread_ = std::thread([this, codes = std::move(codes), token = snapshotToken_]() mutable {
        snapshotBody(std::move(codes), token);
        snapshotRunning_.store(false);
    });
}

// Fetches the snapshots, fills gaps from the day files and publishes the result. closing_ is
// checked around the slow steps, so that closing does not wait for work nobody will use.
void OptionOverviewData::snapshotBody(std::vector<std::string> codes, std::shared_ptr<qk_task_cancel::Token> token) {
    qk_task_cancel::ScopedToken scope(token);
    if (closing_.load()) {
        return;
    }
    std::vector<MarketSnapshotRecord> result;
    if (sources_.fetchSnapshots) {
        sources_.fetchSnapshots(codes, result);
    }
    if (closing_.load()) {
        return;
    }
    std::set<std::string> arrived;
    for (const MarketSnapshotRecord& s : result) {
        arrived.insert(std::string(s.code, strnlen(s.code, sizeof s.code)));
    }
    const std::string root = rootDir();
    for (const std::string& code : codes) {
        if (arrived.count(code) != 0) {
            continue;
        }
        const std::string lower = lowerCase(code);
        for (const char* market : kMarketFolders) {
            const std::optional<DayFileTail> tail = readDayFileTail(dayFilePath(root, market, lower));
            if (!tail) {
                continue;
            }
            if (tail->records >= 1) {
                result.push_back(snapshotFromDayFile(code, *tail));
            }
            // Stops at the first folder holding a file that opens, even one without records; the
            // code then stays without a snapshot.
            break;
        }
    }
    if (closing_.load()) {
        return;
    }
    if (result.empty()) {
        TracePrintUtf8("[波动率窗] [!!] hqmarket 批量快照空回包: 请求 %zu 个合约(%s...) —— 曲线价源断供\n", codes.size(),
                       codes.front().c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(snapshotMutex_);
        // Replaces a batch the UI thread has not yet taken, so only the newest one is kept.
        snapshots_.swap(result);
    }
    post(kSnapshotsReadyMessage, 0);
}

// Turns the newest batch into ticks on the UI thread, where the chain may be written. A null
// product gives kind 0, and records without a code are skipped.
void OptionOverviewData::onSnapshotsReady() {
    std::vector<MarketSnapshotRecord> taken;
    {
        std::lock_guard<std::mutex> lock(snapshotMutex_);
        taken.swap(snapshots_);
    }
    if (chain_ == nullptr || taken.empty()) {
        return;
    }
    const int kind = product_ != nullptr ? static_cast<int>(product_->exchange_type) : 0;
    int stored = 0;
    for (const MarketSnapshotRecord& s : taken) {
        if (s.code[0] == '\0') {
            continue;
        }
        const QKTick tick = snapshotToTick(s, kind);
        // Overwrites the quote stored for this contract, including one onDataTimer took from the
        // live feed; the next live quote replaces it again.
        chain_->quotesByCode[tick.instrumentId] = tick;
        ++stored;
    }
    if (stored > 0) {
        post(kDataChangedMessage, 0);
        if (window_ != nullptr && platform::ui::IsWindow(window_)) {
            platform::ui::InvalidateRect(window_, nullptr, false);
        }
    }
}

}  // namespace options
