/*
 * Tests how contract descriptors get their prices: from published ticks, from a client proxy, from
 * downloaded snapshots, and from a forward derived from option quotes. A fixture replaces the
 * clock and the application services, so time moves only when a test changes it and queued jobs
 * run only when a test calls them. Tick maps outlive a test while the quote caches are reset
 * around it, which is why codes must not be shared between tests that expect different ticks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "shared/records/qk_tick.h"
#include "broker/tick_map.h"
#include "contract_fixture.h"
#include "contract/contract_quotes.h"
#include "contract/zr_contract.h"

namespace tillerbay {
namespace {

// Tests advance this value to pass time windows; the fixture's SetUp puts it back.
int64_t g_now = 1718000000; // a Monday, 2024-06-10 06:13:20 UTC
int64_t fakeNow() { return g_now; }

// Tick maps keep their entries for the process; each test uses codes of its own.
void publishTick(int kind, const char* code, double last, double bid, double ask, double preClose = 0) {
    QKTick tick;
    std::memset(&tick, 0, sizeof tick);
    copyFixedText(tick.instrumentId, code);
    tick.lastPrice = last;
    tick.bidPrice1 = bid;
    tick.askPrice1 = ask;
    tick.preClosePrice = preClose;
    // Registration comes before publishing and must also return an entry for a known code, since
    // tests publish the same code repeatedly. A failed ASSERT leaves this helper, not the calling
    // test.
    ASSERT_NE(register_contract(frontendTickMaps[kind], code), nullptr);
    frontendTickMaps[kind].publish(tick);
}

// The descriptor's legs become one lot of `buy` against one lot of `sell`, both futures.
void makeTwoLegFutures(ZRContract& combo, const char* buy, const char* sell) {
    // A new descriptor already holds one leg, which would otherwise be priced along with the two
    // added here.
    combo.clearLegs();
    for (auto [code, direction] : {std::pair{buy, 1}, std::pair{sell, -1}}) {
        auto leg = std::make_unique<ZRContractLeg>();
        copyFixedText(leg->contract, code);
        leg->contractType = 2;
        leg->direction = direction;
        leg->num = 1;
        combo.addLeg(std::move(leg));
    }
}

// Stands in for the client: answers tick queries from a map for one exchange kind and keeps posted
// notices for inspection.
class FakeProxy : public ContractClientProxy {
public:
    void loadMultilegCombination(ZRContract&, int) override {}
    bool findContract(uint32_t exchangeType, const char* code, QKTick& out) override {
        const auto it = ticks.find(code);
        // A known code asked for under another kind is a miss, so a test also notices when the
        // wrong kind is passed.
        if (it == ticks.end() || exchangeType != kind) {
            return false;
        }
        std::memset(&out, 0, sizeof out);
        out.lastPrice = it->second.first;
        out.preClosePrice = it->second.second;
        return true;
    }
    bool hasWindow() const override { return window; }
    void postNotice(std::unique_ptr<UiNotice> notice) override { notices.push_back(std::move(notice)); }

    uint32_t kind = 0;
    bool window = true;
    // Last price first, previous close second.
    std::map<std::string, std::pair<double, double>> ticks;
    std::vector<std::unique_ptr<UiNotice>> notices;
};

// Holds the canned snapshots and the records of what the code under test asked for. The installed
// services capture this object, so they must be uninstalled before it is destroyed, which the base
// TearDown does.
class ContractQuotes : public testing::ContractTablesTest {
protected:
    void SetUp() override {
        // The clock is reset before the caches, so nothing stamped by an earlier test's advanced
        // time decides whether a job or download is due.
        g_now = 1718000000;
        setContractQuoteClock(&fakeNow);
        resetContractQuoteCaches();
    }
    void TearDown() override {
        resetContractQuoteCaches();
        setContractQuoteClock(nullptr);
        // An override replaces the base version, so the tables, proxy and services are dropped
        // only through this explicit call.
        testing::ContractTablesTest::TearDown();
    }

    // Services whose snapshot download answers from `snapshots` and records every request.
    void installSnapshots() {
        ContractAppServices services;
        services.fetchMarketSnapshots = [this](const std::vector<std::string>& codes,
                                               std::vector<MarketSnapshotRecord>& out) {
            // The request is recorded before it is answered, so downloads that find nothing are
            // counted too.
            requests.push_back(codes);
            for (const std::string& code : codes) {
                const auto it = snapshots.find(code);
                if (it != snapshots.end()) {
                    out.push_back(it->second);
                }
            }
            // Codes without a snapshot are left out silently; the download fails only when none of
            // them had one.
            return !out.empty();
        };
        services.postFrontendTask = [this](std::function<void()> job) {
            // The job is stored and not run, which lets a test look at the state while it is still
            // queued. The lock is needed because one test schedules from eight threads.
            std::lock_guard lock(jobsMutex);
            jobs.push_back(std::move(job));
            return true;
        };
        // At rate 0 the discount factor is 1, so expected forwards are plain sums.
        services.optionInterestRate = [] { return 0.0; };
        services.loadKlineSeries = [this](ZRContract& c, int32_t period, uint8_t) {
            loads.push_back(std::string(c.contract) + "/" + std::to_string(c.contractType) + "/" + std::to_string(period));
        };
        installContractAppServices(services);
    }

    void snapshot(const char* code, double last, double preClose, double bid = 0, double ask = 0) {
        MarketSnapshotRecord r;
        copyFixedText(r.code, code);
        r.lastPrice = last;
        r.preClosePrice = preClose;
        r.bidPrice = bid;
        r.askPrice = ask;
        // A later call for the same code replaces the earlier snapshot, which lets a test change
        // one option of a chain.
        snapshots[code] = r;
    }

    // An index-option chain on an unlisted month: `strikes` calls and puts (call mid - put mid = 10,
    // so every strike's forward is strike + 10 at r = 0).
    void chain(const char* underlying, int options, int32_t expire) {
        // Even indexes are calls and odd ones puts of the same strike. Six options give full pairs
        // at 3500, 3550 and 3600; five leave 3600 without its put.
        for (int i = 0; i < options; ++i) {
            const double strike = 3500 + 50 * (i / 2);
            const bool call = i % 2 == 0;
            const std::string code = std::string("IO-") + underlying + (call ? "-C-" : "-P-") + std::to_string(int(strike));
            addOption(0, code.c_str(), 3, underlying, call ? 1 : -1, strike, expire, 100, 0.2);
            if (call) {
                // The last price is 0, so the forward has to come from bid and ask, here mid 40
                // against the put's 30. The previous closes differ by the same 10.
                snapshot(code.c_str(), 0, 40, 39, 41);
            } else {
                snapshot(code.c_str(), 0, 30, 29, 31);
            }
        }
    }

    std::map<std::string, MarketSnapshotRecord> snapshots;
    std::vector<std::vector<std::string>> requests;
    std::mutex jobsMutex;
    std::vector<std::function<void()>> jobs; // guarded by jobsMutex while threads schedule
    std::vector<std::string> loads;
};

TEST_F(ContractQuotes, CombinationQuoteWeighsLegsByMultiplier) {
    add(0, "QA1", 2, 10, 1);
    add(0, "QB1", 2, 5, 1);
    publishTick(0, "QA1", 100, 99, 101);
    publishTick(0, "QB1", 90, 89, 91);
    ZRContract combo("QA1", 2);
    combo.isMultiLeg = true;
    makeTwoLegFutures(combo, "QA1", "QB1");
    EXPECT_EQ(combo.maxLegMultiplier(), 10);
    // Each leg is scaled by its multiplier over the largest one, so B's 90 counts half.
    EXPECT_DOUBLE_EQ(combo.currentQuote(0, false), 100.0 * 10 / 10 - 90.0 * 5 / 10); // 55
    // Buying the combination buys A at the ask and sells B at the bid.
    EXPECT_DOUBLE_EQ(combo.currentQuote(1, false), 101.0 - 89.0 * 5 / 10);
    // With the price mode flag set, each leg chooses its own side: mode 1 reads the bid and mode 2
    // the ask, whatever the direction. That gives 99 - 45.5 = 53.5.
    combo.legList[0]->priceMode = 1;
    combo.legList[1]->priceMode = 2;
    EXPECT_DOUBLE_EQ(combo.currentQuote(0, true), 99.0 - 91.0 * 5 / 10);
    EXPECT_TRUE(combo.hasTick());

    // A leg without contract information adds nothing.
    auto unknown = std::make_unique<ZRContractLeg>();
    copyFixedText(unknown->contract, "QUNKNOWN1");
    unknown->direction = 1;
    unknown->num = 1;
    combo.addLeg(std::move(unknown));
    EXPECT_DOUBLE_EQ(combo.currentQuote(0, true), 99.0 - 91.0 * 5 / 10);
    // One leg without a tick is enough to make the whole combination count as having none,
    // although its price is unchanged.
    EXPECT_FALSE(combo.hasTick());

    ZRContract empty("QA1", 2);
    empty.isMultiLeg = true;
    empty.clearLegs();
    // With no legs, no leg lacks a tick, so the answer is true; exchange kind 8 turns it to false.
    EXPECT_TRUE(empty.hasTick());
    empty.exchange_type = 8;
    EXPECT_FALSE(empty.hasTick());
    EXPECT_EQ(empty.currentQuote(0, false), 0.0);
}

// The three quotes a chart takes per tick from one read of each leg equal the single quotes, also
// where one side's price is unusable and the others are not.
TEST_F(ContractQuotes, TheThreeQuotesOfOneReadEqualTheSingleQuotes) {
    add(0, "QT1", 2, 10, 1);
    add(0, "QT2", 2, 5, 1);
    publishTick(0, "QT1", 100, 99, 101);
    publishTick(0, "QT2", 90, 89, 91);
    publishTick(0, "QT3", 2.7, 2.6, 2.75);
    // Last and bid are unusable in two different ways, a huge value and a NaN, while the ask stays
    // good.
    publishTick(0, "QT4", DBL_MAX, std::nan(""), 5);
    register_contract(frontendTickMaps[0], "QT5");  // never published

    ZRContract combo("QT1", 2);
    combo.isMultiLeg = true;
    combo.clearLegs();
    for (auto [code, direction, mode] : {std::tuple{"QT1", 1, 1}, std::tuple{"QT2", -1, 2}, std::tuple{"QT4", 1, 0}}) {
        auto leg = std::make_unique<ZRContractLeg>();
        copyFixedText(leg->contract, code);
        leg->contractType = 2;
        leg->direction = direction;
        leg->num = 1;
        leg->priceMode = mode;
        combo.addLeg(std::move(leg));
    }
    ZRContract single("QT3", 2);
    single.minTick = 0.5;
    // The descriptor's own first leg carries the price mode for a single contract too.
    single.legList[0]->priceMode = 2;
    ZRContract oneSideBad("QT4", 2);
    ZRContract silent("QT5", 2);
    const ZRContract* cases[] = {&combo, &single, &oneSideBad, &silent};
    for (const ZRContract* c : cases) {
        for (bool mode : {false, true}) {
            const ContractQuoteSides q = currentQuotes(*c, mode);
            EXPECT_EQ(q.last, c->currentQuote(0, mode)) << c->contract << " mode " << mode;
            EXPECT_EQ(q.ask, c->currentQuote(1, mode)) << c->contract << " mode " << mode;
            // The bid is compared with the flag off in both rounds: the mode changes the last
            // price and the ask of the combined read, never its bid.
            EXPECT_EQ(q.bid, c->currentQuote(-1, false)) << c->contract << " mode " << mode;
        }
    }
    EXPECT_EQ(currentQuotes(oneSideBad, false).ask, 5.0) << "an unusable last price leaves the ask";
}

// A chart's slot keeps the entry it found; whatever happens to the descriptor and the maps between two
// reads, it reads what currentQuotes reads.
TEST_F(ContractQuotes, AChartsQuoteSlotReadsWhatCurrentQuotesReads) {
    add(0, "QL1", 2, 10, 1);
    add(0, "QL2", 2, 5, 1);
    publishTick(0, "QL1", 100, 99, 101);
    publishTick(0, "QL2", 90, 89, 91);
    ZRContract shown("QN1", 2);  // not in the map yet
    shown.minTick = 0.5;
    // One slot lives through all steps. A fresh slot per step would have no kept entry that could
    // go stale, and the test would prove nothing.
    ContractQuoteSlot slot;
    // The steps build on each other, so their order matters: each changes the descriptor or the
    // maps left by the one before, and the slot is read after each.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"a code the map does not know", [] {}},
        {"the code registered, no tick yet", [] { register_contract(frontendTickMaps[0], "QN1"); }},
        {"its first tick", [] { publishTick(0, "QN1", 10.2, 10.1, 10.3); }},
        {"a later tick", [] { publishTick(0, "QN1", 11.7, 11.6, 12.25); }},
        {"an unusable last price", [] { publishTick(0, "QN1", DBL_MAX, std::nan(""), 12); }},
        {"another code in place", [&] { copyFixedText(shown.contract, "QL1"); }},
        {"the same code in another kind", [&] {
             // The same code gets other prices under kind 1. A slot that checked its kept entry by
             // code alone would still answer 100 instead of 55.
             publishTick(1, "QL1", 55, 54, 56);
             shown.exchange_type = 1;
         }},
        {"a kind without a tick map", [&] { shown.exchange_type = 9; }},
        {"back to the first kind, price mode", [&] {
             shown.exchange_type = 0;
             shown.legList[0]->priceMode = 1;
         }},
        {"a combination of two legs", [&] {
             shown.isMultiLeg = true;
             makeTwoLegFutures(shown, "QL1", "QL2");
         }},
    };
    for (const auto& [label, step] : steps) {
        step();
        for (bool mode : {false, true}) {
            const ContractQuoteSides want = currentQuotes(shown, mode);
            const ContractQuoteSides got = slot.read(shown, mode);
            // The comparison is exact, and a NaN would never equal itself, so unusable prices must
            // come out as ordinary numbers on both sides.
            EXPECT_EQ(std::tie(got.last, got.ask, got.bid), std::tie(want.last, want.ask, want.bid)) << label << " mode " << mode;
        }
    }
    // The steps reached real quotes, not only zeros.
    copyFixedText(shown.contract, "QN1");
    shown.isMultiLeg = false;
    shown.clearLegs();
    // A blank leg replaces the combination's two, which also drops the price mode set in an
    // earlier step.
    shown.addLeg(std::make_unique<ZRContractLeg>());
    publishTick(0, "QN1", 11.7, 11.6, 12.25);
    const ContractQuoteSides last = slot.read(shown, false);
    // At tick 0.5, 11.7 is 23.4 ticks and rounds to 23, giving 11.5. The ask of 12.25 is 24.5
    // ticks and rounds up to 25, giving 12.5.
    EXPECT_EQ(last.last, 11.5);
    EXPECT_EQ(last.ask, 12.5);
    EXPECT_EQ(last.bid, 11.5);
}

TEST_F(ContractQuotes, SingleContractQuoteBySideAndRoundedToTheTick) {
    publishTick(0, "QS1", 2.7, 2.6, 2.75);
    ZRContract c("QS1", 2);
    c.minTick = 0.5;
    // 2.7 is 5.4 ticks of 0.5 and rounds to 5, giving 2.5.
    EXPECT_EQ(c.currentQuote(0, false), 2.5);
    EXPECT_EQ(c.currentQuote(1, false), 3.0); // 2.75 rounds half away from zero
    EXPECT_EQ(c.currentQuote(-1, false), 2.5);
    // Sides other than 0, 1 and -1 have no price and read as 0.
    EXPECT_EQ(c.currentQuote(2, false), 0.0);
    c.minTick = 1;
    EXPECT_EQ(c.currentQuote(0, false), 3.0); // tick 1 rounds too
    c.minTick = std::nan("");
    // A NaN tick switches rounding off and the raw price comes through.
    EXPECT_EQ(c.currentQuote(0, false), 2.7);
    c.legList[0]->priceMode = 2;
    EXPECT_EQ(c.currentQuote(0, true), 2.75);

    register_contract(frontendTickMaps[0], "QS2"); // registered, never published
    ZRContract silent("QS2", 2);
    // Being registered is not enough; a tick must have been published.
    EXPECT_FALSE(silent.hasTick());
    EXPECT_EQ(silent.currentQuote(0, false), 0.0);

    publishTick(0, "QS3", DBL_MAX, std::nan(""), 5);
    ZRContract empty("QS3", 2);
    // Having a tick says nothing about its prices: this one counts although two of its sides are
    // unusable. Those sides read as 0, without falling back to the good ask.
    EXPECT_TRUE(empty.hasTick());
    EXPECT_EQ(empty.currentQuote(0, false), 0.0);
    EXPECT_EQ(empty.currentQuote(-1, false), 0.0);
    EXPECT_EQ(empty.currentQuote(1, false), 5.0);
}

TEST_F(ContractQuotes, CopyQuotesFromCopiesCommonLegPositions) {
    ZRContract a("x", 2), b("x", 2);
    b.comboPrice = 1;
    b.underlyingPrice = 2;
    b.underlyingPrePrice = 3;
    b.legList[0]->price = 4;
    b.legList[0]->prePrice = 5;
    // The source now has two legs and the target one. Only the shared position is copied, so the
    // target's leg count must stay at 1.
    b.addLeg(std::make_unique<ZRContractLeg>());
    a.copyQuotesFrom(b);
    EXPECT_EQ(a.comboPrice, 1);
    EXPECT_EQ(a.underlyingPrePrice, 3);
    EXPECT_EQ(a.legList.size(), 1u);
    EXPECT_EQ(a.legList[0]->prePrice, 5);
}

TEST_F(ContractQuotes, PutCallParityUsesTheFiveStrikesNearestTheMean) {
    EXPECT_EQ(putCallParityForward(nullptr, 0, 0.02, 1), 0.0);
    std::vector<ForwardRow> rows;
    for (int i = 1; i <= 8; ++i) {
        const double strike = 100.0 * i;
        // The forward (call mid - put mid + strike) is 450 everywhere but 1,250 at the highest strike.
        const double gap = (i == 8 ? 1250.0 : 450.0) - strike;
        // Both put quotes centre on 1001 and the calls on 1001 + gap, so the parity value is gap +
        // strike. The outlier lifts the mean of all eight to (7 * 450 + 1250) / 8 = 550, and a
        // plain average would return that instead of 450.
        rows.push_back({strike, 1000 + gap, 1002 + gap, 1000, 1002});
    }
    // Mean 550: nearest strikes 500, 600, 400, 700 and 300 (before 800 on the tie): all 450.
    EXPECT_DOUBLE_EQ(putCallParityForward(rows.data(), rows.size(), 0.0, 1.0), 450.0);
    // Two rows are too few, and so is a zero time to expiry or a NaN rate; each gives 0 instead of
    // an error.
    EXPECT_EQ(putCallParityForward(rows.data(), 2, 0.0, 1.0), 0.0); // two valid rows
    EXPECT_EQ(putCallParityForward(rows.data(), rows.size(), 0.0, 0.0), 0.0);
    EXPECT_EQ(putCallParityForward(rows.data(), rows.size(), std::nan(""), 1.0), 0.0);
    rows[0].putAsk = std::nan(""); // invalid rows are skipped
    // Four rows are passed but the first is invalid, so three valid ones are enough.
    EXPECT_DOUBLE_EQ(putCallParityForward(rows.data(), 4, 0.0, 1.0), 450.0);
    // The interest rate discounts the option difference: (101 - 100) * e^(0.05 * 0.5) + 100.
    const ForwardRow flat[] = {{100, 101, 101, 100, 100}, {110, 91, 91, 100, 100}, {90, 111, 111, 100, 100}};
    // The option differences are 1, -9 and 11, which average 1, and the strikes average 100. The
    // result is therefore 100 + e^0.025, about 101.025.
    EXPECT_NEAR(putCallParityForward(flat, 3, 0.05, 0.5), 100 + std::exp(0.025), 1e-9);
}

TEST_F(ContractQuotes, SyntheticForwardNeedsMoreThanFiveOptionsOfAnUnlistedMonth) {
    installSnapshots();
    const int32_t expire = static_cast<int32_t>(g_now + 10 * 86400);
    // With five options the month still counts as virtual, but it has too few of them for a
    // forward.
    chain("IF2407", 5, expire);
    EXPECT_TRUE(isVirtualIndexFutureMonth("IF2407", 0));
    MarketSnapshotRecord out;
    EXPECT_FALSE(computeSyntheticForward("IF2407", 0, out));

    chain("IF2408", 6, expire); // three strikes with both sides
    ASSERT_TRUE(computeSyntheticForward("IF2408", 0, out));
    EXPECT_STREQ(out.code, "IF2408");
    EXPECT_DOUBLE_EQ(out.lastPrice, 3550.0 + 10.0); // mean of strike + 10 over 3500, 3550, 3600
    EXPECT_DOUBLE_EQ(out.preClosePrice, 3560.0);

    // A listed month, another product, or an unknown kind is no virtual month.
    add(0, "IF2408", 2);
    EXPECT_FALSE(isVirtualIndexFutureMonth("IF2408", 0));
    EXPECT_FALSE(isVirtualIndexFutureMonth("IO2408", 0));
    EXPECT_FALSE(isVirtualIndexFutureMonth("IF2407", 8));
    EXPECT_FALSE(isVirtualIndexFutureMonth("IFX407", 0));

    // An expiry that is not in the future gives no forward.
    chain("IH2409", 6, static_cast<int32_t>(g_now));
    EXPECT_FALSE(computeSyntheticForward("IH2409", 0, out));
}

TEST_F(ContractQuotes, SchedulingQueuesOneJobPerCodeAndWindow) {
    installSnapshots();
    chain("IM2407", 6, static_cast<int32_t>(g_now + 10 * 86400));
    EXPECT_TRUE(scheduleSyntheticForward("IM2407", 0));
    EXPECT_FALSE(scheduleSyntheticForward("IM2407", 0)); // within 30 s
    g_now += 30;
    // The 30 seconds are over, so this refusal comes from the pending job alone. Both conditions
    // must clear before a code is queued again.
    EXPECT_FALSE(scheduleSyntheticForward("IM2407", 0)); // the first job is still queued
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]();
    // The clock has not moved since the refusal: the window counts from the first accepted call,
    // not from the refused one or the end of the job.
    EXPECT_TRUE(scheduleSyntheticForward("IM2407", 0)); // 30 s after the kick, job done
    EXPECT_EQ(jobs.size(), 2u);
    EXPECT_FALSE(scheduleSyntheticForward("IF9999", 0)); // no virtual month

    // The job published the forward as a tick.
    QKTick tick;
    ASSERT_TRUE(frontendTickMaps[0].read("IM2407", tick));
    EXPECT_DOUBLE_EQ(tick.lastPrice, 3560.0);
}

TEST_F(ContractQuotes, ConcurrentSchedulingQueuesExactlyOneJob) {
    installSnapshots();
    chain("IH2408", 6, static_cast<int32_t>(g_now + 10 * 86400));
    std::atomic<int> queued{0};
    std::vector<std::thread> threads;
    // 400 calls race for one code while the clock stands still, so all fall into one window.
    // Checking and marking the code as queued must be one atomic step, or two threads could both
    // succeed.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (scheduleSyntheticForward("IH2408", 0)) {
                    ++queued;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(queued.load(), 1);
    // All threads are joined, so the list can be read without its lock. The count must agree with
    // the number of calls that returned true.
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(ContractQuotes, FailedSyntheticJobWarnsOncePerCode) {
    installSnapshots();
    FakeProxy proxy;
    installContractClientProxy(&proxy);
    chain("IH2407", 6, static_cast<int32_t>(g_now + 5 * 86400));
    // The option records stay in the table, so the job has codes to ask for and fails on the empty
    // download.
    snapshots.clear(); // no snapshot arrives
    // The job is called directly, which bypasses the scheduling window; the single notice is due
    // to the job's own memory of the code.
    runSyntheticForwardJob("IH2407", 0);
    runSyntheticForwardJob("IH2407", 0);
    ASSERT_EQ(proxy.notices.size(), 1u);
    EXPECT_EQ(proxy.notices[0]->level, 2);
    EXPECT_EQ(proxy.notices[0]->time, static_cast<int32_t>(g_now));
    const std::string text = proxy.notices[0]->text;
    EXPECT_LT(text.size(), 256u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix,
    // in GBK.
    EXPECT_EQ(text.rfind("[" + testing::gbk("合成远期") + "] IH2407 ", 0), 0u) << text;
}

TEST_F(ContractQuotes, ComboLegQuotesFallBackToSnapshotsThenSyntheticForwards) {
    installSnapshots();
    FakeProxy proxy;
    proxy.kind = 0;
    installContractClientProxy(&proxy);
    chain("IF2409", 6, static_cast<int32_t>(g_now + 10 * 86400));
    // The call is known to the proxy and the put only as a snapshot, so the two legs take
    // different routes to their prices.
    proxy.ticks["IO-IF2409-C-3500"] = {41, 40};
    snapshot("IO-IF2409-P-3500", 30, 29, 29, 31);

    ZRContract combo("IF2409", 3);
    combo.isMultiLeg = true;
    combo.clearLegs();
    for (auto [code, direction] : {std::pair{"IO-IF2409-C-3500", 1}, std::pair{"IO-IF2409-P-3500", -1}}) {
        auto leg = std::make_unique<ZRContractLeg>();
        copyFixedText(leg->contract, code);
        leg->direction = direction;
        leg->num = 2;
        combo.addLeg(std::move(leg));
    }
    fetchComboLegQuotes(combo);
    EXPECT_EQ(combo.legList[0]->price, 41);
    EXPECT_EQ(combo.legList[1]->price, 30);
    EXPECT_EQ(combo.legList[1]->prePrice, 29);
    // Two lots each way: 82 - 60 = 22.
    EXPECT_DOUBLE_EQ(combo.comboPrice, 2 * 41 - 2 * 30);
    EXPECT_DOUBLE_EQ(combo.underlyingPrice, 3560.0); // the synthetic forward of the unlisted month
    ASSERT_FALSE(requests.empty());
    // The underlying is asked for first, then the put. The call is absent because the proxy had
    // answered it. IF2409 has no snapshot either, which leads on to the synthetic forward.
    EXPECT_EQ(requests[0], (std::vector<std::string>{"IF2409", "IO-IF2409-P-3500"}));

    // Fresh snapshots answer the next call without a download.
    const size_t downloads = requests.size();
    fetchComboLegQuotes(combo);
    EXPECT_EQ(requests.size(), downloads);
    EXPECT_EQ(combo.legList[1]->price, 30);

    // Without a client proxy nothing is priced.
    installContractClientProxy(nullptr);
    fetchComboLegQuotes(combo);
    // The price of the previous call is cleared, not kept.
    EXPECT_EQ(combo.comboPrice, 0.0);
}

TEST_F(ContractQuotes, StockOptionLegsArePricedPerShareByTheirSixDigitCode) {
    installSnapshots();
    FakeProxy proxy;
    proxy.kind = 3;
    installContractClientProxy(&proxy);
    addOption(3, "90001.sz", 1, "159915", 1, 2.0, 0, 10000, 0.0001);
    addOption(3, "900011", 1, "159915", 1, 2.0, 0, 10000, 0.0001);
    // The proxy's 1000 and 900 are per contract; divided by the multiplier 10000 they become 0.1
    // and 0.09 per share. The underlying's 2.1 is already a share price and stays undivided.
    proxy.ticks["90001."] = {1000, 900}; // the code cut to six characters
    proxy.ticks["159915"] = {2.1, 2.0};
    ZRContract option("90001.sz", 1);
    option.resolve(1);
    copyFixedText(option.underlying, "159915");
    fetchComboLegQuotes(option);
    EXPECT_DOUBLE_EQ(option.legList[0]->price, 0.1);
    EXPECT_DOUBLE_EQ(option.legList[0]->prePrice, 0.09);
    EXPECT_DOUBLE_EQ(option.underlyingPrice, 2.1);
    EXPECT_DOUBLE_EQ(option.comboPrice, 0.1);
}

TEST_F(ContractQuotes, ChartDataLoadsTheSeriesOfTheDescriptorItsUnderlyingAndItsLegs) {
    installSnapshots();
    // Two options are enough to make IF2412 an unlisted month with a chain, which is the case
    // whose history must not be requested.
    chain("IF2412", 2, 0);
    ZRContract option("IO-IF2412-C-3500", 3);
    copyFixedText(option.underlying, "IF2412");
    auto leg = std::make_unique<ZRContractLeg>();
    copyFixedText(leg->contract, "IO-X");
    leg->contractType = 3;
    option.addLeg(std::move(leg));
    option.downloadChartData(6, 0);
    // The unlisted underlying month has no history; the option itself and its other leg load.
    EXPECT_EQ(loads, (std::vector<std::string>{"IO-IF2412-C-3500/3/6", "IO-X/3/6"}));

    loads.clear();
    ZRContract etfOption("10001", 1);
    copyFixedText(etfOption.underlying, "510050");
    etfOption.isMultiLeg = true;
    etfOption.downloadChartData(9, 1);
    // A multi-leg descriptor does not load a series under its own code. The underlying of this
    // kind 1 option loads as contract type 0, unlike the future's below, which loads as type 2.
    EXPECT_EQ(loads, (std::vector<std::string>{"510050/0/9"}));

    loads.clear();
    ZRContract future("rb2410", 2);
    copyFixedText(future.underlying, "rb");
    future.downloadChartData(6, 0);
    EXPECT_EQ(loads, (std::vector<std::string>{"rb2410/2/6", "rb/2/6"}));
}

} // namespace
} // namespace tillerbay
