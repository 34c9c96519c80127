/*
 * Runs options::OptionOverviewData against contract tables filled by the fixture, with its
 * downloads, day series, snapshots and clock replaced by callbacks. The callbacks feed the data
 * object, which reports to an offscreen DataWindow; the tests pump that window's messages until
 * the expected state shows in the chain. A test sets the fetch callback before start(), because
 * the snapshot batch may call it soon after the product is set. The tests at the end need no
 * fixture: they check the trading-hours, snapshot-time and file-name functions on fixed inputs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "contract/contract_fixture.h"
#include "core/china_time.h"
#include "data_window.h"
#include "options/chain/overview_data.h"
#include "paperctp/paper_dates.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace {

using namespace options;
namespace fs = std::filesystem;
namespace ui = platform::ui;
using tillerbay::MarketSnapshotRecord;
using tillerbay::ZRContract;

// 21 March 2025, 15:00 in China, in epoch seconds. The fixture's clock starts on 3 March, so both
// listed expiries still lie ahead.
const std::int32_t kExpiry = static_cast<std::int32_t>(makeTimeAtZone(2025, 3, 21, 15, 0, 0, kChinaZoneOffset));


// Writes the day file layout the fallback reads: eight header bytes, then 24-byte records with the
// time at offset 0 and the close as a float at offset 16. The other bytes stay zero. An empty list
// still creates the file, with a header and no record, which one test relies on.
void writeDayFile(const fs::path& path, const std::vector<std::pair<std::int32_t, float>>& bars) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const char header[8] = {};
    out.write(header, sizeof header);
    for (const auto& [time, close] : bars) {
        char record[24] = {};
        std::memcpy(record, &time, 4);
        std::memcpy(record + 16, &close, 4);
        out.write(record, sizeof record);
    }
}

// Per-test set-up: two rb futures, six options on rb2504 and two on rb2505, which makes ten usable
// contracts, plus an hc option and a placeholder that must stay out of the chain. Tests that count
// contracts or loads depend on these numbers.
class OptionChainData : public tillerbay::testing::ContractTablesTest {
protected:
    void SetUp() override {
        ui::testing::StartOffscreen();
        // SetUp runs for each test, but the window class is registered once per process, so the
        // result is kept in a static.
        static const bool registered = [] {
            return ui::RegisterClass(ui::WNDCLASS{"KsOptionDataTest", 0, nullptr, nullptr});
        }();
        (void)registered;
        // The process id and the test name keep the folders of parallel runs and of different
        // tests apart. Removing the folder first clears what an earlier run with the same name
        // left.
        root = fs::temp_directory_path() / ("ks_overview_" + std::to_string(platform::os::currentProcessId()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // Two expiries of rb; the table lists their options out of strike order, a placeholder and
        // another product's option.
        for (const char* month : {"rb2504", "rb2505"}) {
            auto u = std::make_unique<ZRContract>(month, tillerbay::kContractFuture);
            std::strcpy(u->contractMonth, month);
            u->exchange_type = 0;
            underlyings.push_back(std::move(u));
            add(0, month, 2);
        }
        // Three strikes by two sides give six codes, from rb2504C3600 to rb2504P3500. The suffix
        // is the strike cut to an integer, so a fractional strike would need another way to build
        // the code.
        for (double strike : {3600.0, 3400.0, 3500.0}) {
            for (int cp : {1, -1}) {
                const std::string code = std::string("rb2504") + (cp == 1 ? "C" : "P") + std::to_string(int(strike));
                addOption(0, code.c_str(), 3, "rb2504", cp, strike, kExpiry, 10, 1);
            }
        }
        addOption(0, "rb2505C3500", 3, "rb2505", 1, 3500, kExpiry + 30 * 86400, 10, 1);
        addOption(0, "rb2505P3500", 3, "rb2505", -1, 3500, kExpiry + 30 * 86400, 10, 1);
        addOption(0, "hc2504C3500", 3, "hc2504", 1, 3500, kExpiry, 10, 1);
        // Shares product, month and expiry with the real options, so only the isPlaceholder flag
        // can keep it out.
        addOption(0, "rb2504C3700", 3, "rb2504", 1, 3700, kExpiry, 10, 1).isPlaceholder = true;
        window.data = nullptr;
        ASSERT_TRUE(window.create("KsOptionDataTest", u"data", ui::WS_POPUP, 0, ui::RECT{0, 0, 100, 100}, nullptr));
    }
    void TearDown() override {
        // The data object goes first: it was given the window's handle, its callbacks capture this
        // fixture, and it writes below root. The window and the folder can follow only after it.
        data.reset();
        window.destroyWindow();
        fs::remove_all(root);
        ContractTablesTest::TearDown();
    }

    // Each callback captures this, so the fixture has to outlive the data object. The recording
    // callbacks lock the mutex because the loading need not run on the test's thread.
    OverviewDataSources sources() {
        OverviewDataSources s;
        s.root = root.string();
        // Hands out pointers that the underlyings vector still owns, and ignores the exchange and
        // product arguments.
        s.queryUnderlyings = [this](int, const char*) {
            std::vector<const ZRContract*> out;
            for (const auto& u : underlyings) out.push_back(u.get());
            return out;
        };
        s.downloadDayBars = [this](const ZRContract& c) {
            std::lock_guard<std::mutex> lock(mutex);
            downloads.push_back(c.contract);
        };
        s.completeDayBars = [this](const ZRContract& c) {
            std::lock_guard<std::mutex> lock(mutex);
            completions.push_back(c.contract);
        };
        // Gives every contract the same single bar, dated five days before kExpiry. A code missing
        // from seriesByCode was therefore left out by the loader, not by a lack of data.
        s.loadDaySeries = [](const ZRContract& c) -> std::optional<KlineBarSeries> {
            KlineBarSeries series;
            series.name = c.contract;
            series.bars.push_back({kExpiry - 86400 * 5, 1, 1, 1, 100, 1});
            return series;
        };
        s.fetchSnapshots = [this](const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out) {
            // With no fetch set, the batch gets false and an untouched list, the same as a failed
            // request.
            return fetch ? fetch(codes, out) : false;
        };
        s.latestQuote = [](int, const char*, QKTick&) { return false; };
        // Each read returns the current value and moves the clock on by one second, so repeated
        // refreshes see new seconds without real time having to pass.
        s.now = [this] { return clock.fetch_add(1); };
        return s;
    }

    // The window is bound before setProduct, which starts the work that posts to it. The assertion
    // here ends only this helper, not the calling test.
    void start(const char* product = "rb_o") {
        data = std::make_unique<OptionOverviewData>(sources());
        data->bindWindow(window.hwnd());
        window.data = data.get();
        ZRContract p(product, tillerbay::kContractFutureOption);
        p.exchange_type = 0;
        ASSERT_TRUE(data->setProduct(p));
    }

    bool loaded() { return !data->loading(); }

    fs::path root;
    std::vector<std::unique_ptr<ZRContract>> underlyings;
    DataWindow window;
    std::unique_ptr<OptionOverviewData> data;
    std::mutex mutex;
    std::vector<std::string> downloads, completions;
    // Read without a lock by the snapshot callback, so set it before start() and leave it alone
    // while a batch may run.
    std::function<bool(const std::vector<std::string>&, std::vector<MarketSnapshotRecord>&)> fetch;
    std::atomic<std::int64_t> clock{static_cast<std::int64_t>(makeTimeAtZone(2025, 3, 3, 16, 0, 0, kChinaZoneOffset))};
};

TEST_F(OptionChainData, OptionChainIsBuiltFromTheContractTables) {
    start();
    OptionChain& chain = *data->chain();
    ASSERT_EQ(chain.underlyings.size(), 2u);
    const auto& calls = chain.callsByKey.at("rb2504");
    const auto& puts = chain.putsByKey.at("rb2504");
    ASSERT_EQ(calls.size(), 3u);  // no placeholder, no other product
    ASSERT_EQ(puts.size(), 3u);
    // The table listed 3600, 3400, 3500, so the rising order is the chain's own sorting. It also
    // puts a call and a put of equal strike at the same index.
    const double strikes[] = {3400, 3500, 3600};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(calls[i]->strikePrice, strikes[i]);
        EXPECT_DOUBLE_EQ(puts[i]->strikePrice, strikes[i]);
        EXPECT_EQ(calls[i]->callOrPut, 1);
        EXPECT_EQ(puts[i]->callOrPut, -1);
        EXPECT_EQ(calls[i]->expireDate, kExpiry);
    }
    EXPECT_EQ(chain.callsByKey.at("rb2505").size(), 1u);
    // The underlyings' bars arrive with the first data-changed message; no expiry chosen yet, so no
    // option bars and no last-download file.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return loaded() && !window.changes.empty(); }));
    // The result is not asserted; if this times out, the counts below show which code is missing.
    ui::testing::PumpUntil([&] { return chain.seriesByCode.size() >= 2; });
    EXPECT_EQ(chain.seriesByCode.count("rb2504"), 1u);
    EXPECT_EQ(chain.seriesByCode.count("rb2505"), 1u);
    EXPECT_EQ(chain.seriesByCode.count("rb2504C3500"), 0u);
    EXPECT_FALSE(fs::exists(data->lastDownloadPath()));
    EXPECT_EQ(downloads, (std::vector<std::string>{"rb2504", "rb2505"}));
}

// Expiries are chosen by index, 0 being rb2504 and 1 rb2505, and -1 means all of them. A load
// starts only when the choice adds an expiry not chosen before.
TEST_F(OptionChainData, OptionChainLoadsChosenExpiriesOnce) {
    start();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return loaded(); }));
    const int starts = data->loaderStarts();
    data->selectExpiry(0);
    EXPECT_EQ(data->loaderStarts(), starts + 1);
    EXPECT_EQ(data->expiriesToLoad(), (std::vector<std::int32_t>{0}));
    data->selectExpiry(0);  // already chosen: no restart
    EXPECT_EQ(data->loaderStarts(), starts + 1);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return loaded(); }));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return data->chain()->seriesByCode.count("rb2504P3600") == 1; }));
    EXPECT_EQ(data->chain()->seriesByCode.count("rb2505C3500"), 0u);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Three strikes by call and put of rb2504; the options of rb2505 add nothing, since that
        // expiry is not chosen yet.
        EXPECT_EQ(completions.size(), 6u);  // the second pass completes every option of the expiry
    }
    // The first complete load records its time.
    ASSERT_TRUE(fs::exists(data->lastDownloadPath()));
    EXPECT_GT(data->lastKlineDownload(), 0);
    // Widens the choice from {0} to {0, 1}, hence one more start. Choosing -1 again, or 1 alone,
    // adds nothing new, so the count stays at two above the baseline.
    data->selectExpiry(-1);
    EXPECT_EQ(data->loaderStarts(), starts + 2);
    EXPECT_EQ(data->expiriesToLoad(), (std::vector<std::int32_t>{0, 1}));
    data->selectExpiry(-1);
    data->selectExpiry(1);
    EXPECT_EQ(data->loaderStarts(), starts + 2);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return loaded() && data->chain()->seriesByCode.count("rb2505P3500") == 1; }));
}

TEST_F(OptionChainData, OptionChainSnapshotsFallBackToDayFiles) {
    // 28 February 2025 is a Friday, the last weekday before the Monday on which the clock starts.
    const std::int32_t lastBar = static_cast<std::int32_t>(makeTimeAtZone(2025, 2, 28, 15, 0, 0, kChinaZoneOffset));
    // No record in the option folder ends the search for that code, though the futures folder has one.
    writeDayFile(root / "data/kline/china_future_option/rb2504c3400/ds_rb2504c3400_day.data", {});
    writeDayFile(root / "data/kline/china_future/rb2504c3400/ds_rb2504c3400_day.data", {{lastBar, 99}});
    // Folder and file names use the code in lower case, while the chain keeps the table's
    // spelling: rb2504c3500 on disk fills the quote of rb2504C3500.
    writeDayFile(root / "data/kline/china_future_option/rb2504c3500/ds_rb2504c3500_day.data", {{lastBar, 120}});
    // No option-folder file exists for this code, so the search goes on to the futures folder. The
    // last record gives the last price, 85.5, and the one before it the previous close, 80. These
    // values are exact in a float, so comparing them as doubles holds.
    writeDayFile(root / "data/kline/china_future/rb2504p3500/ds_rb2504p3500_day.data",
                 {{lastBar - 86400, 80}, {lastBar, 85.5f}});
    // Answers for two codes only, the first requested and rb2504P3600; the others are left to the
    // day files. The checks below expect the first code to be the underlying rb2504, so they also
    // depend on the order of the batch.
    fetch = [](const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out) {
        MarketSnapshotRecord s{};
        std::strcpy(s.code, codes.front().c_str());
        s.lastPrice = 3500;
        s.preSettlementPrice = 3490;
        s.timeOfDay = 36000;
        const std::int32_t date = 20250303;
        // The trading date is placed by its byte offset, 32, so a change to the record's layout
        // must be followed here. With timeOfDay 36000, ten hours, it yields 10:00 on 3 March.
        std::memcpy(reinterpret_cast<char*>(&s) + 32, &date, 4);
        out.push_back(s);
        MarketSnapshotRecord undated{};
        std::strcpy(undated.code, "rb2504P3600");
        undated.lastPrice = 150;
        out.push_back(undated);
        return true;
    };
    start();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return window.snapshotMessages > 0 && !data->snapshotBatchRunning(); }));
    ui::testing::PumpUntil([&] { return data->chain()->quotesByCode.count("rb2504C3500") == 1; });
    const auto& quotes = data->chain()->quotesByCode;
    EXPECT_EQ(quotes.count("rb2504C3400"), 0u);
    ASSERT_EQ(quotes.count("rb2504"), 1u);
    EXPECT_EQ(quotes.at("rb2504").receiveTimeSec, makeTimeAtZone(2025, 3, 3, 10, 0, 0, kChinaZoneOffset));
    // The previous close of a snapshot quote comes from preSettlementPrice.
    EXPECT_DOUBLE_EQ(quotes.at("rb2504").preClosePrice, 3490);
    EXPECT_EQ(quotes.at("rb2504P3600").receiveTimeSec, 0);  // trading date 0
    ASSERT_EQ(quotes.count("rb2504C3500"), 1u);
    EXPECT_DOUBLE_EQ(quotes.at("rb2504C3500").lastPrice, 120);
    EXPECT_DOUBLE_EQ(quotes.at("rb2504C3500").preClosePrice, 0);  // a single record
    ASSERT_EQ(quotes.count("rb2504P3500"), 1u);
    EXPECT_DOUBLE_EQ(quotes.at("rb2504P3500").lastPrice, 85.5);
    EXPECT_DOUBLE_EQ(quotes.at("rb2504P3500").preClosePrice, 80);
    EXPECT_EQ(quotes.at("rb2504P3500").receiveTimeSec, lastBar);  // one time base with live quotes
}

// The capture is set up before start(), so that a trace from the first batch is not missed. The
// expected text is converted because the trace is compared as GBK bytes, and its ten contracts are
// two futures, six rb2504 options and two rb2505 options.
TEST_F(OptionChainData, OptionChainEmptySnapshotReplyIsTraced) {
    platform::os::DebugCapture capture;
    fetch = [](const std::vector<std::string>&, std::vector<MarketSnapshotRecord>&) { return false; };
    start();
    const std::string line = platform::os::utf8ToGbk("[波动率窗] [!!] hqmarket 批量快照空回包: 请求 10 个合约(rb2504...)");
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return capture.contains(line); })) << capture.joined();
    EXPECT_EQ(window.snapshotMessages, 0);
}

TEST_F(OptionChainData, OptionChainSlowFetchNeverHoldsTheTimer) {
    std::mutex gate;
    std::condition_variable opened;
    bool release = false;
    std::atomic<bool> fetching{false};
    fetch = [&](const std::vector<std::string>&, std::vector<MarketSnapshotRecord>&) {
        fetching = true;
        std::unique_lock<std::mutex> lock(gate);
        // The predicate covers a release that comes before the wait begins as well as spurious
        // wake-ups. The time limit ends the wait even if nobody releases the gate.
        opened.wait_for(lock, std::chrono::seconds(5), [&] { return release; });
        return false;
    };
    start();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return fetching.load(); }));
    // While the batch hangs the timer keeps refreshing, second after (fake) second.
    const int ticks = window.timerTicks;
    const std::size_t changes = window.changes.size();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return window.timerTicks >= ticks + 20; }, 4000));
    // Twenty ticks must bring at least nineteen changes, which leaves one of slack at the edges of
    // the count.
    EXPECT_GE(window.changes.size(), changes + 19);
    EXPECT_TRUE(data->snapshotBatchRunning());
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
    }
    opened.notify_all();
    // Lets the batch finish, since its callback uses the mutex, condition and flag that live in
    // this test's frame.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !data->snapshotBatchRunning(); }));
}

// A refused product code leaves chain() null. The set-up is done by hand because start() asserts
// that the product is accepted, and because the extra option has to be in the table before the
// chain is built.
TEST_F(OptionChainData, OptionChainUnsafeCodesWriteNothing) {
    data = std::make_unique<OptionOverviewData>(sources());
    data->bindWindow(window.hwnd());
    window.data = data.get();
    for (const char* code : {"../evil", "a/b", "", "..", "rb_o\\x", "rb o"}) {
        ZRContract p(code, tillerbay::kContractFutureOption);
        EXPECT_FALSE(data->setProduct(p)) << code;
    }
    EXPECT_EQ(data->chain(), nullptr);
    // An option whose code would climb out of the cache folders is neither loaded nor fetched.
    addOption(0, "rb2504C../../ks_escaped", 3, "rb2504", 1, 3800, kExpiry, 10, 1);
    // The fetch runs on the snapshot thread.
    std::mutex requestedMutex;
    std::vector<std::string> requested;
    fetch = [&](const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>&) {
        std::lock_guard<std::mutex> lock(requestedMutex);
        requested = codes;
        return false;
    };
    // Returns a copy taken under the lock, so the loop below can walk the codes while another
    // batch replaces the list.
    const auto requestedNow = [&] {
        std::lock_guard<std::mutex> lock(requestedMutex);
        return requested;
    };
    ZRContract p("rb_o", tillerbay::kContractFutureOption);
    ASSERT_TRUE(data->setProduct(p));
    // The option with the climbing code belongs to this expiry, so loading it puts that code in
    // the loader's way.
    data->selectExpiry(0);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return loaded() && !requestedNow().empty(); }));
    for (const std::string& code : requestedNow()) EXPECT_TRUE(isSafeContractCode(code)) << code;
    EXPECT_EQ(data->chain()->seriesByCode.count("rb2504C../../ks_escaped"), 0u);
    // Only the last-download file was written under the root.
    data->close();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path(), root / "data/lastdownloadtime") << entry.path();
        }
    }
    EXPECT_FALSE(fs::exists(root.parent_path() / "ks_escaped"));
}

TEST(OptionChain, LastDownloadTradingHours) {
    struct Case {
        int y, m, d, hh, mm;
        int kind;
        bool expected;
    } cases[] = {
        {2025, 3, 7, 2, 30, 0, true},    // Friday 02:30 Beijing time
        {2025, 3, 7, 2, 31, 0, false},
        {2025, 3, 7, 9, 0, 0, true},
        {2025, 3, 7, 15, 1, 0, false},
        {2025, 3, 7, 21, 0, 0, true},
        {2025, 3, 8, 10, 0, 0, false},   // Saturday
    };
    for (const Case& c : cases) {
        const std::int64_t t = makeTimeAtZone(c.y, c.m, c.d, c.hh, c.mm, 0, c.kind == 7 ? 0 : kChinaZoneOffset);
        EXPECT_EQ(lastDownloadInTradingHours(t, c.kind), c.expected) << c.d << " " << c.hh << ":" << c.mm;
    }
    // Exchange kind 7 reads the time without the 8-hour shift: 02:30 UTC on a Friday.
    EXPECT_TRUE(lastDownloadInTradingHours(makeTimeAtZone(2025, 3, 7, 2, 30, 0, 0), 7));
    // The same instant gives opposite answers by kind: kind 7 reads it as 03:00, past the 02:30
    // end of the night hours, while kind 0 adds eight hours and reads 11:00.
    EXPECT_FALSE(lastDownloadInTradingHours(makeTimeAtZone(2025, 3, 7, 3, 0, 0, 0), 7));
    EXPECT_TRUE(lastDownloadInTradingHours(makeTimeAtZone(2025, 3, 7, 3, 0, 0, 0), 0));  // 11:00 in China
}

// The date is a trading date written as yyyymmdd, not always the calendar day, and timeOfDay
// counts seconds from midnight. An evening time belongs to the evening before its trading date:
// 22:00 with 20250304 is Monday 3 March. For a Monday the step back crosses the weekend, and 01:00
// then falls on Saturday. A zero date gives 0.
TEST(OptionChain, SnapshotTimesAreEpochSeconds) {
    struct Case {
        std::int32_t date, timeOfDay;
        std::int64_t expected;
    } cases[] = {
        {20250303, 36000, makeTimeAtZone(2025, 3, 3, 10, 0, 0, kChinaZoneOffset)},
        // Monday's night session runs on the Friday evening before and after its midnight.
        {20250303, 21 * 3600, makeTimeAtZone(2025, 2, 28, 21, 0, 0, kChinaZoneOffset)},
        {20250303, 3600, makeTimeAtZone(2025, 3, 1, 1, 0, 0, kChinaZoneOffset)},
        {20250304, 22 * 3600, makeTimeAtZone(2025, 3, 3, 22, 0, 0, kChinaZoneOffset)},
        {0, 36000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snapshotReceiveTime(c.date, c.timeOfDay), c.expected) << c.date << " " << c.timeOfDay;
    }
}

TEST(OptionChain, CodesThatBecomeFileNames) {
    for (const char* good : {"rb2504", "rb2504C3500", "IO2503-C-3900", "10007231.SH", "SP a&b"}) {
        // The expectation is worked out per code: "SP a&b" contains a space and must be refused,
        // while the other four must pass. Hyphens and inner dots are thus allowed.
        EXPECT_EQ(isSafeContractCode(good), std::string(good).find(' ') == std::string::npos) << good;
    }
    // Covers both path separators, a leading dot, the empty code and a control character.
    for (const char* bad : {"../x", "a/b", "a\\b", ".hidden", "", "x\ny"}) {
        EXPECT_FALSE(isSafeContractCode(bad)) << bad;
    }
}

}  // namespace
