// The spread market maker's options command (738) through the worker's command entry and the real
// manager: every refusal with its text and nothing changed, a valid table applied, stored and
// published, leg B fixed once set, the run records of held tiers carried over and the standby round
// of a dropped tier closed.

#include "../strategy/strategy_engine_fixture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/byte_fields.h"
#include "db/cached_statement.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/auto_trade_commands.h"

using tillerbay::ZRAutoTradeRestingOrder_SpreadTier;

namespace {

// One row of the tier table: direction 1 is a buy and -1 a sell, and any other value is there to
// be refused. The default limit of 4 lets most cases name only direction and price; `{1, 10, 0}`
// sets the limit to zero on purpose.
struct Tier {
    int direction;
    double price;
    int maxPosition = 4;
};

// A 738 record of version 1 for leg A rb2410 and leg B m2409 (close and bid bases, ratios 1 and 2).
struct Options {
    std::int64_t id = 3701;
    std::string legA = "rb2410", legB = "m2409";
    int modeA = 0, modeB = 1, ratioA = 1, ratioB = 2;
    // Written as ten consecutive 32-bit values from byte 144, so the index decides the meaning.
    // The tests below show three of them: index 3 is the insert volume that must be above zero,
    // index 4 ends up in maxInsertVolume and index 6 in cancelLimitA.
    std::int32_t settings[10] = {1, 0, 2, 1, 3, 3, 470, 470, 3800, 3800};
    std::vector<Tier> tiers = {{1, 10}, {1, 8}, {-1, 12}, {-1, 15}};
    // The marker is -100 rather than -1 because -1 is itself a count that a case sends to be
    // refused.
    int tierCount = -100;  // the tiers' own count unless set
    std::vector<unsigned char> bytes() const {
        // The zero fill matters: the contract names are copied without a terminator, so the zeros
        // after them end the text, and a cleared leg B reads as an empty string.
        std::vector<unsigned char> r(tillerbay::kSpreadTierOptionsBytes, 0);
        putNumberAt<std::int32_t>(r.data(), 0, 1);
        // The count is written apart from the rows, so a record can claim 13 or -1 tiers while
        // still carrying the four default rows.
        putNumberAt<std::int32_t>(r.data(), 4, tierCount != -100 ? tierCount : static_cast<int>(tiers.size()));
        putNumberAt<std::int64_t>(r.data(), 8, id);
        std::memcpy(r.data() + 16, legA.data(), legA.size());
        std::memcpy(r.data() + 49, legB.data(), legB.size());
        std::memcpy(r.data() + 82, "m", 1);
        putNumberAt<std::int64_t>(r.data(), 120, 555);
        const std::int32_t legs[4] = {modeA, modeB, ratioA, ratioB};
        for (int i = 0; i < 4; ++i) putNumberAt(r.data(), 128 + 4 * static_cast<std::size_t>(i), legs[i]);
        for (int i = 0; i < 10; ++i) putNumberAt(r.data(), 144 + 4 * static_cast<std::size_t>(i), settings[i]);
        // At most twelve rows are written, whatever the vector holds, which keeps the writes
        // within the rows' part of the record.
        for (std::size_t i = 0; i < tiers.size() && i < 12; ++i) {
            // Each row takes 24 bytes: direction at 0, the limit at 4 and the price as a double at
            // 16. Row 3 therefore starts at 184 + 72 = 256 and has its price at 272.
            unsigned char* t = r.data() + 184 + 24 * i;
            // Going through int8 stores a sell as the single byte 0xFF, which reads back as -1
            // only when taken as signed.
            t[0] = static_cast<unsigned char>(static_cast<std::int8_t>(tiers[i].direction));
            t[1] = 1;
            putNumberAt<std::int32_t>(t, 4, tiers[i].maxPosition);
            putNumberAt<std::int32_t>(t, 8, 2);
            putNumberAt(t, 16, tiers[i].price);
        }
        return r;
    }
};

// Hosts three auto-trades in a real manager on the fixture's worker. Only `a` (3701) is meant to
// accept the command; 3702 is of another type and 3703 sits on a contract without metadata, so
// each serves one refusal.
struct SpreadTierOptions : EngineFixture {
    ZRAutoTradeRestingOrder_SpreadTier* a = nullptr;
    SpreadTierOptions() {
        worker->setEventSinkAttached(true);
        // The manager has to be in place before the objects are registered and before the first
        // command is sent.
        worker->autoTrades().setManager(std::make_unique<tillerbay::AutoTradeManager>(*worker));
        // The downcast holds because type 37 is the spread tier kind; the registry owns the object
        // and `a` only borrows it.
        a = static_cast<ZRAutoTradeRestingOrder_SpreadTier*>(add(3701, 37, "rb2410"));
        add(3702, 36, "rb2410");
        add(3703, 37, "ni2409");  // a contract the account does not have
        a->onInit(worker.get(), info("rb2410"));
    }
    ~SpreadTierOptions() override {
        // The manager was built on the worker, so it is dropped here, while the base fixture's
        // worker still exists.
        worker->autoTrades().setManager(nullptr);
        worker->setEventSinkAttached(false);
    }
    // Fills in identity, account and worker before the object is handed over, since ownership
    // passes to the registry and only a raw pointer comes back.
    tillerbay::ZRAutoTrade* add(std::int64_t autoTradeId, int type, const char* contract) {
        auto made = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(type));
        made->id = autoTradeId;
        made->sequence = static_cast<std::int32_t>(autoTradeId);
        copyFixedText(made->userId, "u1");
        copyFixedText(made->accountId, id.c_str());
        copyFixedText(made->contract, contract);
        made->worker = worker.get();
        return worker->autoTrades().registerForContract(contract, std::move(made));
    }
    std::string send(const std::vector<unsigned char>& record) {
        auto command = std::make_unique<QKCommand>();
        std::memset(command.get(), 0, sizeof *command);
        command->code = 738;
        command->payloadLength = static_cast<std::int32_t>(record.size());
        std::memcpy(command->payload, record.data(), record.size());
        std::string result, body;
        // A refused command still counts as handled: the return value is true in every case, and
        // the refusal is told apart by the result text alone.
        EXPECT_TRUE(handleAutoTradeRecordCommand(tools(), *command, result, body));
        return result;
    }
    std::string send(const Options& o) { return send(o.bytes()); }
    // The stored tier text of the object, empty without a row.
    std::string storedTiers() {
        ProgramDatabase& db = programDatabase();
        // The lock is taken before the statement is made and, being declared first, released after
        // the statement is destroyed, so the whole read happens under it.
        std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
        CachedStatement st(db, "SELECT tiers_content FROM future_autotrade_spread WHERE autotrade_id = ?");
        st.bind(1, static_cast<std::int64_t>(3701));
        return st.step() == SQLITE_ROW ? std::string(st.text(0)) : std::string();
    }
    // Whether a detail record (event 710, in chunks) went out since the last look.
    bool detailPublished() {
        bool published = false;
        // Empties the whole queue rather than stopping at the first match, so that a later call
        // sees only events sent after this one. The code is read before the pop, while the event
        // is still at the front.
        while (const StreamEvent* ev = worker->peekOutboundEvent()) {
            published = published || ev->code == 710;
            worker->popOutboundEvent();
        }
        return published;
    }
};

TEST_F(SpreadTierOptions, RefusalsAnswerTheirTextsAndChangeNothing) {
    // Seven buys in falling price order, so neither order nor crossing is at fault, and seven is
    // below the refused count of 13. The answer names tier index -1, as it does for the crossing
    // pair, instead of a single row.
    const auto sevenBuys = std::vector<Tier>{{1, 20}, {1, 19}, {1, 18}, {1, 17}, {1, 16}, {1, 15}, {1, 14}};
    const struct {
        const char* expected;
        std::function<void(Options&)> change;
    } cases[] = {
        {"can't find autotrade", [](Options& o) { o.id = 9999; }},
        {"autotrade type mismatch (not spread tier)", [](Options& o) { o.id = 3702; }},
        {"leg B contract empty", [](Options& o) { o.legB.clear(); }},
        {"leg A and leg B must differ", [](Options& o) { o.legB = "rb2410"; }},
        {"template combo has no priceMode legs", [](Options& o) { o.modeB = 0; }},
        {"tier count out of range", [](Options& o) { o.tierCount = 13; }},
        {"tier count out of range", [](Options& o) { o.tierCount = -1; }},
        {"leg A metadata not ready", [](Options& o) { o.id = 3703; o.legA = "ni2409"; }},
        {"tiers invalid (order/crossing/limit), tier index 1", [](Options& o) { o.tiers = {{1, 10}, {1, 11}}; }},
        {"tiers invalid (order/crossing/limit), tier index 1", [](Options& o) { o.tiers = {{-1, 12}, {-1, 12}}; }},
        {"tiers invalid (order/crossing/limit), tier index -1", [](Options& o) { o.tiers = {{1, 12}, {-1, 12}}; }},
        {"tiers invalid (order/crossing/limit), tier index -1", [&](Options& o) { o.tiers = sevenBuys; }},
        {"tiers invalid (order/crossing/limit), tier index 2", [](Options& o) { o.tiers = {{1, 10}, {-1, 12}, {0, 14}}; }},
        {"tiers invalid (order/crossing/limit), tier index 0", [](Options& o) { o.tiers = {{1, 10, 0}}; }},
        {"send_insert_volume must be > 0", [](Options& o) { o.settings[3] = 0; }},
        {"negative param not allowed", [](Options& o) { o.settings[0] = -1; }},
        {"negative param not allowed", [](Options& o) { o.settings[4] = -1; }},
    };
    for (const auto& k : cases) {
        // Each case starts from a fresh valid record and spoils one thing, so the expected text
        // can be traced to that change.
        Options o;
        k.change(o);
        EXPECT_EQ(send(o), k.expected);
        // These checks also keep the cases independent: a refusal that left leg B behind would
        // make later ones run against an object whose leg is already fixed.
        EXPECT_EQ(a->contractB[0], '\0') << k.expected;
        EXPECT_EQ(a->table.count, 0) << k.expected;
        EXPECT_EQ(a->sendInsertVolume, 1) << k.expected;
        EXPECT_EQ(storedTiers(), "") << k.expected;
    }
    EXPECT_FALSE(detailPublished());
    std::vector<unsigned char> shortRecord = Options().bytes();
    shortRecord.pop_back();
    EXPECT_EQ(send(shortRecord), "bad spread option payload");
    std::vector<unsigned char> version2 = Options().bytes();
    putNumberAt<std::int32_t>(version2.data(), 0, 2);
    EXPECT_EQ(send(version2), "bad spread option version");
}

TEST_F(SpreadTierOptions, AValidTableIsAppliedStoredAndPublishedAndLegBIsFixedOnceSet) {
    Options o;
    o.settings[6] = -1;  // a negative cancel limit only switches that limit off
    o.settings[4] = 9;
    ASSERT_EQ(send(o), "ok");
    EXPECT_STREQ(a->contractB, "m2409");
    EXPECT_EQ(a->legPriceModeB, 1);
    EXPECT_EQ(a->legNumB, 2);
    EXPECT_EQ(a->legNumA, 1);
    EXPECT_EQ(a->sourceStrategyId, 555);
    EXPECT_EQ(a->maxInsertVolume, 9);
    EXPECT_EQ(a->cancelLimitA, -1);
    ASSERT_EQ(a->table.count, 4);
    EXPECT_EQ(a->table.tiers[3].direction, -1);
    EXPECT_EQ(a->table.tiers[3].price, 15.0);
    EXPECT_NE(storedTiers(), "");
    EXPECT_TRUE(detailPublished());

    // Its single tier is valid, so only the new leg B can be the reason for the refusal; the table
    // keeping its 4 tiers shows that nothing was applied in part.
    Options changedLeg;
    changedLeg.legB = "IF2406";
    changedLeg.tiers = {{1, 9}};
    EXPECT_EQ(send(changedLeg), "legs immutable: rebuild object to change leg B");
    EXPECT_EQ(a->table.count, 4);
    Options again;
    // The differing basis and ratio do not cause a refusal: the new table is taken, while the
    // values stored with the first command (1 and 2) stay.
    again.modeB = 2;
    again.ratioB = 5;
    again.tiers = {{1, 9}};
    EXPECT_EQ(send(again), "ok") << "the same leg B is repeated";
    EXPECT_EQ(a->table.count, 1);
    EXPECT_EQ(a->legPriceModeB, 1) << "the legs' bases and ratios are set with leg B only";
    EXPECT_EQ(a->legNumB, 2);
}

TEST_F(SpreadTierOptions, AHeldTierKeepsItsRunThroughASmallMoveAndCannotBeRemoved) {
    ASSERT_EQ(send(Options()), "ok");
    FutureStrategy* round = strategy({{"rb2410", 1, 1}, {"m2409", -1, 2}});
    ASSERT_NE(round, nullptr);
    // Lots on the round are what make tier 0 held; the run's round id alone would leave it a
    // standby round, as the last test shows.
    round->accumulate_quantity = 2;
    a->runs[0].roundId = round->id;
    a->runs[0].batchesSent = 3;
    a->runs[1].batchId = 77;  // tier 1 (a buy at 8) only has a batch in flight

    Options moved;
    moved.tiers = {{1, 10.4}, {-1, 12}, {-1, 15}};  // tier 0 moves by less than half a tick, tier 1 goes
    ASSERT_EQ(send(moved), "ok");
    EXPECT_EQ(a->runs[0].roundId, round->id);
    EXPECT_EQ(a->runs[0].batchesSent, 3);
    // The sell at 12 moves from index 2 to index 1, so a run kept by its index would wrongly hand
    // it batch 77.
    for (const auto& run : a->runs) EXPECT_NE(run.batchId, 77) << "the batch went with its tier";
    EXPECT_EQ(a->table.tiers[0].price, 10.4);

    const std::vector<std::vector<Tier>> refused = {
        {{1, 9}, {-1, 12}},      // moved by a tick
        {{-1, 12}, {-1, 15}},    // removed
        {{-1, 10.4}, {-1, 15}},  // the other direction
    };
    // Each refused table is followed by a look at the table and the run, since a change made
    // before the refusal would also distort the next attempt.
    for (const auto& tiers : refused) {
        Options o;
        o.tiers = tiers;
        EXPECT_EQ(send(o), "tier 0 has open position, cannot remove/modify");
        EXPECT_EQ(a->table.count, 3);
        EXPECT_EQ(a->table.tiers[0].price, 10.4);
        EXPECT_EQ(a->runs[0].roundId, round->id);
    }
    Options reordered;
    // The buy moves by 0.2 from 10.4 and is still recognised as the same tier, so its run goes
    // from index 0 to 1. The sell, now first, may move from 12 to 13 because it holds nothing.
    reordered.tiers = {{-1, 13}, {1, 10.2}};  // the held buy now listed second
    ASSERT_EQ(send(reordered), "ok");
    EXPECT_EQ(a->runs[1].roundId, round->id);
    EXPECT_EQ(a->runs[0].roundId, 0);
}

// A tier the new table drops takes its standby round (no lots, no batch) along, whatever status the
// armed round is in; a held round and a round with a batch in flight stay.
TEST_F(SpreadTierOptions, ADroppedTiersStandbyRoundIsClosed) {
    for (const int status : {0, 1, 2}) {
        SCOPED_TRACE(status);
        // Puts the four default tiers back on each pass, as the pass before left only two; leg B
        // is the same, so it is accepted again.
        ASSERT_EQ(send(Options()), "ok");
        FutureStrategy* held = strategy({{"rb2410", 1, 1}, {"m2409", -1, 2}});
        FutureStrategy* standby = strategy({{"rb2410", 1, 1}, {"m2409", -1, 2}});
        FutureStrategy* working = strategy({{"rb2410", 1, 1}, {"m2409", -1, 2}});
        ASSERT_TRUE(held != nullptr && standby != nullptr && working != nullptr);
        // The ids are copied now because the command removes the standby round, after which its
        // pointer must not be used.
        const std::int64_t heldId = held->id, standbyId = standby->id, workingId = working->id;
        for (FutureStrategy* round : {held, standby, working}) round->autotrade_id = 3701;
        held->accumulate_quantity = 2;
        standby->status = status;
        a->runs[0].roundId = heldId;     // buy at 10
        a->runs[1].roundId = standbyId;  // buy at 8
        a->runs[3].roundId = workingId;  // sell at 15
        // This round has no lots, so the batch id alone sets it apart from the standby one.
        a->runs[3].batchId = 78;

        Options dropped;
        dropped.tiers = {{1, 10}, {-1, 12}};
        ASSERT_EQ(send(dropped), "ok");
        EXPECT_EQ(tools().findStrategy(standbyId), nullptr) << "the dropped tier's standby round is gone";
        EXPECT_NE(tools().findStrategy(heldId), nullptr);
        EXPECT_NE(tools().findStrategy(workingId), nullptr) << "a round with a batch in flight is not touched";
        EXPECT_EQ(a->runs[0].roundId, heldId);
        // The rounds are looked up again by id, as one may be gone if an expectation above failed.
        for (FutureStrategy* round : {tools().findStrategy(heldId), tools().findStrategy(workingId)})
            if (round != nullptr) tools().removeStrategy(round->id, true);
        // Without this the next pass would start with tier 0 still pointing at a removed round and
        // tier ids left over from this one.
        for (auto& run : a->runs) run = {};
    }
}

}  // namespace
