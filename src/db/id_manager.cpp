/*
 * Hands out object ids and order references from in-memory atomic counters, while the database
 * holds a mark at or ahead of each counter. start() loads the counters, raises them to what the
 * tables hold, reserves a block past them and saves before it launches the flush thread. After
 * that a taker touches the database itself only when it passes its mark, through reserveThrough or
 * reserveOrderRefsThrough and storeMark; nextId also wakes the flush thread, which runs saveAll.
 * mutex_ guards just the thread's flags and is released before a save, so taking an id doesn't
 * wait on it for the database.
 */
#include "db/id_manager.h"

#include "core/china_time.h"
#include "core/code_page.h"
#include "db/cached_statement.h"
#include "db/database_open.h"
#include "db/db_text.h"
#include "db/node_option.h"
#include "db/option_data.h"
#include "db/program_database.h"
#include "platform/os/debug_output.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

constexpr std::size_t kDiagnosticBytes = 255;

// Indexed by the numeric value of IdSequence, so the order must follow the enumerators: LegOrder
// is 2 and finds "legorder_seq". The strings are also the id_key values of the stored rows; a
// changed one would no longer find its row at the next load.
const char* const kSequenceKeys[kIdSequenceCount] = {
    "strategy_seq",      "strategyleg_seq",        "legorder_seq",  "batchorder_seq",    "multileg_comb_seq",
    "multileg_comb_tire_seq", "autotrade_seq", "account_group_seq", "triggerline_seq",
};

void diagnostic(const std::string& utf8Text) { platform::os::debugOutput(utf8ToAcpString(utf8Text)); }

std::mutex watchdogMutex;
std::function<void()> watchdogStarter;  // guarded by watchdogMutex

}  // namespace

// The final save goes through database_, so an attached database must outlive the manager unless
// stop() has already run.
IDManager::~IDManager() { stop(); }

IDManager& IDManager::instance() {
    programDatabase();  // constructed first, so destroyed after the ID sequences are saved
    static IDManager manager;
    return manager;
}

const char* IDManager::sequenceKey(IdSequence sequence) noexcept { return kSequenceKeys[static_cast<int>(sequence)]; }

std::int64_t IDManager::current(IdSequence sequence) const noexcept {
    return counters_[static_cast<int>(sequence)].value.load();
}

std::int64_t IDManager::reservedThrough(IdSequence sequence) const noexcept {
    return counters_[static_cast<int>(sequence)].reserved.load();
}

std::uint32_t IDManager::nextOrderRef() noexcept {
    std::uint32_t taken = ctpreq_seq_.load();
    // A failed exchange reloads `taken`, so the limit is tested again on the fresh value and the
    // counter is never raised past 999,999 here, as a plain fetch_add could do. The test is >=
    // because a counter loaded at a restart is a mark and may lie above the limit: reference
    // 999,001 can store 1,000,001.
    do {
        if (taken >= kMaxOrderRefsPerDay) {
            diagnostic(std::string("[IDManager] ") + kOrderRefsUsedUpText + "\n");
            return 0;
        }
    } while (!ctpreq_seq_.compare_exchange_weak(taken, taken + 1));
    const std::uint32_t seq = taken + 1;
    // With the mark at 1,000, references 1 to 1,000 cause no write; number 1,001 stores 2,001
    // before it is returned.
    if (static_cast<std::int64_t>(seq) > ctpreq_reserved_.load()) reserveOrderRefsThrough(seq);
    // On 7 March the prefix is 307, so counter 42 gives 307000042. The largest result, 1231999999,
    // fits 32 bits.
    return static_cast<std::uint32_t>(ctpreq_mmdd_) * 1000000u + seq;
}

std::int64_t IDManager::nextId(IdSequence sequence) {
    // fetch_add returns the value before the increment, so concurrent callers each get a different
    // id. With the mark at 600, id 601 is the first to need a new one and stores 701.
    std::int64_t id = counter(sequence).fetch_add(1) + 1;
    if (id > counters_[static_cast<int>(sequence)].reserved.load()) reserveThrough(sequence, id);
    requestFlush();
    return id;
}

void IDManager::storeMark(const char* table, const char* key, std::atomic<std::int64_t>& mark, std::int64_t value) {
    if (!database_) {
        mark.store(value);
        return;
    }
    // Row and mark change under one hold of the lock that saveAll reads the marks under, so a save
    // never writes an older mark over this one.
    std::lock_guard<DataAccessLock> lock(database_->dataAccessLock);
    // Takers compare against the mark without this lock, so it is raised after the row has been
    // written, not before.
    upsertSequence(table, key, value);
    mark.store(value);
}

void IDManager::reserveThrough(IdSequence sequence, std::int64_t id) {
    // Serialises takers that pass the mark together. If 601 and 602 both find the mark at 600 and
    // 601 enters first, it stores 701; 602 waits here, then sees that it is covered and writes
    // nothing.
    std::lock_guard<std::mutex> guard(reserveMutex_);
    std::atomic<std::int64_t>& mark = counters_[static_cast<int>(sequence)].reserved;
    if (id <= mark.load()) return;  // another taker stored a mark past it meanwhile
    storeMark("future_ids", sequenceKey(sequence), mark, id + kIdReserveBlock);
}

// `counter` is the day's bare count, without the MMDD prefix. The mark is tested again under the
// mutex for the same reason as in reserveThrough.
void IDManager::reserveOrderRefsThrough(std::int64_t counter) {
    std::lock_guard<std::mutex> guard(reserveMutex_);
    if (counter <= ctpreq_reserved_.load()) return;
    storeMark("ctp_ids", "ctpreq_seq", ctpreq_reserved_, counter + kOrderRefReserveBlock);
}

void IDManager::requestFlush() {
    {
        // The flag is set under the mutex so that the flush thread can't test it, find it false
        // and then miss the notification before it sleeps.
        std::lock_guard<std::mutex> guard(mutex_);
        flushRequested_ = true;
    }
    wake_.notify_one();
}

void IDManager::start(ProgramDatabase& database, std::int64_t nowSeconds) {
    database_ = &database;
    last_updated_by_ = 0;
    ZoneTime today{};
    breakDownAtZone(nowSeconds, kChinaZoneOffset, &today);
    // The remainder drops the year: 20250307 becomes 307.
    const auto todayPrefix = static_cast<std::uint16_t>((today.year * 10000 + today.month * 100 + today.day) % 10000);
    // Set before loading so that today's date stands when ctp_ids has no ctpreq_mmdd row. A stored
    // date overwrites it, which is what the comparison after the seeding relies on.
    ctpreq_mmdd_ = todayPrefix;

    loadSequences("ctp_ids");
    loadSequences("future_ids");
    // Seeding follows loading because it only raises a counter; the other way round a lower stored
    // value would overwrite the seeded one.
    seedFromTables(IdSequence::Strategy, "future_strategy");
    seedFromTables(IdSequence::StrategyLeg, "future_strategy_leg");
    seedFromTables(IdSequence::TriggerLine, "future_strategy_trigerline");
    seedFromTables(IdSequence::BatchOrder, "future_strategy_batch_order");
    seedFromTables(IdSequence::LegOrder, "future_strategy_leg_order");
    seedFromTables(IdSequence::MultilegComb, "future_multileg_contract");
    seedFromTables(IdSequence::Autotrade, "future_autotrade");
    seedFromTables(IdSequence::AccountGroup, "account_group");

    if (ctpreq_mmdd_ != todayPrefix) {
        ctpreq_seq_ = 0;
        ctpreq_mmdd_ = todayPrefix;
    }
    {
        // The loaded values are the last run's marks: a block past them is taken before any id is.
        std::lock_guard<std::mutex> guard(reserveMutex_);
        // A loaded counter of 2,000 gives a mark of 3,000, and the next reference counts 2,001.
        ctpreq_reserved_ = static_cast<std::int64_t>(ctpreq_seq_.load()) + kOrderRefReserveBlock;
        for (Counter& c : counters_) c.reserved = c.value.load() + kIdReserveBlock;
    }
    saveAll();

    std::lock_guard<std::mutex> guard(mutex_);
    // A second start() with the thread running leaves it alone. The flags are reset before the
    // thread is created, since flushLoop would return at once on a stale stopRequested_.
    if (!started_ && !flushThread_.joinable()) {
        // The first start of the process, or a start after stop(): the flush thread runs again.
        stopRequested_ = false;
        flushRequested_ = false;
        started_ = true;
        flushThread_ = std::thread([this] { flushLoop(); });
    }
}

// Overwrites just the counters whose keys are found: unknown keys are ignored and a counter
// without a row keeps its value. A failure is logged and not raised, so start() goes on to the
// seeding.
void IDManager::loadSequences(const char* table) {
    if (!database_) return;
    std::lock_guard<DataAccessLock> lock(database_->dataAccessLock);
    try {
        // The table is one of the two fixed names of the sequences.
        std::string sql = std::string("SELECT id_key, sequence FROM ") + table + ";";
        CppSQLite3Query query = database_->db.execQuery(sql.c_str());
        for (; !query.eof(); query.nextRow()) {
            const char* key = query.getStringField(0, "");
            const std::int32_t value = query.getIntField(1, 0);
            if (std::strcmp(key, "ctpreq_mmdd") == 0) {
                ctpreq_mmdd_ = static_cast<std::uint16_t>(value & 0xFFFF);
            } else if (std::strcmp(key, "ctpreq_seq") == 0) {
                ctpreq_seq_ = static_cast<std::uint32_t>(value);
            } else {
                for (int i = 0; i < kIdSequenceCount; ++i)
                    if (std::strcmp(key, kSequenceKeys[i]) == 0) counters_[i].value = static_cast<std::int64_t>(value);
            }
        }
    } catch (const CppSQLite3Exception& error) {
        diagnostic(formatUtf8Bounded(kDiagnosticBytes, "[IDManager] load_table(%s) failed: %s\n", table,
                                     error.errorMessage()));
    } catch (...) {
        diagnostic("[IDManager] load_table unknown exception\n");
    }
}

void IDManager::seedFromTables(IdSequence sequence, const char* table) {
    if (!database_) return;
    std::lock_guard<DataAccessLock> lock(database_->dataAccessLock);
    try {
        std::string sql = std::string("SELECT MAX(id) FROM ") + table + ";";  // fixed table names only
        CppSQLite3Query query = database_->db.execQuery(sql.c_str());
        // MAX over an empty table yields one row holding NULL, which reads as the default 0 and
        // leaves the counter as it is.
        const std::int64_t largest = query.eof() ? 0 : query.getInt64Field(0, 0);
        std::atomic<std::int64_t>& value = counter(sequence);
        // A counter of 120 with a largest stored id of 150 becomes 150. Test and store are
        // separate steps, so ids of this sequence must not be taken meanwhile.
        if (value.load() < largest) value = largest;
    } catch (const CppSQLite3Exception& error) {
        diagnostic(formatUtf8Bounded(kDiagnosticBytes, "[IDManager] reconcile(%s) failed: %s\n", table,
                                     error.errorMessage()));
    } catch (...) {
        diagnostic("[IDManager] reconcile unknown exception\n");
    }
}

// Takes no lock: storeMark and saveAll call it with the data-access lock held. Exceptions end
// here, so one failed row doesn't keep saveAll from writing the rest. A table name other than
// ctp_ids selects future_ids.
void IDManager::upsertSequence(const char* table, const char* key, std::int64_t value) {
    try {
        const bool requests = std::strcmp(table, "ctp_ids") == 0;
        CachedStatement st = CachedStatement::prepareOrThrow(
            *database_, requests ? "INSERT OR REPLACE INTO ctp_ids (id_key, sequence, last_updated_date, last_updated_by) "
                                   "VALUES (?, ?, CURRENT_TIMESTAMP, ?)"
                                 : "INSERT OR REPLACE INTO future_ids (id_key, sequence, last_updated_date, "
                                   "last_updated_by) VALUES (?, ?, CURRENT_TIMESTAMP, ?)");
        st.bind(1, key).bind(2, value).bind(3, last_updated_by_);
        st.execOrThrow();
    } catch (const CppSQLite3Exception& error) {
        diagnostic(formatUtf8Bounded(kDiagnosticBytes, "[IDManager] upsert(%s.%s=%lld) failed: %s\n", table, key,
                                     static_cast<long long>(value), error.errorMessage()));
    } catch (...) {
        diagnostic("[IDManager] upsert unknown exception\n");
    }
}

void IDManager::saveAll() {
    if (!database_) return;
    {
        std::lock_guard<DataAccessLock> lock(database_->dataAccessLock);
        // The marks, never below what was handed out (a mark is raised before its ids are taken).
        upsertSequence("ctp_ids", "ctpreq_mmdd", ctpreq_mmdd_);
        upsertSequence("ctp_ids", "ctpreq_seq",
                       std::max(ctpreq_reserved_.load(), static_cast<std::int64_t>(ctpreq_seq_.load())));
        // The larger value is written because a taker increments first and reserves second: with
        // id 601 just taken and the mark still 600, the row must get 601.
        for (int i = 0; i < kIdSequenceCount; ++i)
            upsertSequence("future_ids", kSequenceKeys[i],
                           std::max(counters_[i].reserved.load(), counters_[i].value.load()));
    }
    saves_.fetch_add(1);
}

void IDManager::flushLoop() {
    for (;;) {
        std::unique_lock<std::mutex> guard(mutex_);
        wake_.wait(guard, [this] { return stopRequested_ || flushRequested_; });
        if (stopRequested_) return;
        // Cleared before the save, so a request arriving during it sets the flag again and causes
        // another pass. The mutex is released first, or nextId would block for the whole save.
        flushRequested_ = false;
        guard.unlock();
        saveAll();
    }
}

void IDManager::stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (stopRequested_) return;
        stopRequested_ = true;
        started_ = false;
    }
    // Notifying and joining happen outside mutex_, which the flush thread needs in order to see
    // the stop flag. It may leave with a flush still pending; the save at the end covers that.
    wake_.notify_one();
    if (flushThread_.joinable()) {
        if (flushThread_.get_id() == std::this_thread::get_id()) {
            flushThread_.detach();  // joining itself would deadlock
        } else {
            flushThread_.join();
        }
    }
    saveAll();
}

void initBackendStore(ProgramDatabase& database, IDManager& ids, const std::string& databasePath) {
    openBackendDatabase(database, databasePath);
    // Loading works on a local copy of the current options, and the result is published once
    // loading has returned.
    NodeOption loaded = nodeOption();
    loadGlobalOptions(database, loaded);
    publishNodeOption(loaded);
    ids.start(database, nowSeconds());

    std::function<void()> starter;
    {
        std::lock_guard<std::mutex> guard(watchdogMutex);
        // Copied under the lock and called after its release, so a starter that itself calls
        // setBackendWatchdogStarter can't deadlock.
        starter = watchdogStarter;
    }
    // Every boot starts the watchdog (the starter itself does nothing while one runs): a back end
    // started again after a shut-down in the same process is watched again.
    if (starter) starter();
}

void initBackendStore(const std::string& databasePath) {
    initBackendStore(programDatabase(), IDManager::instance(), databasePath);
}

// Replaces the earlier starter; an empty function makes later start-ups skip the call.
void setBackendWatchdogStarter(std::function<void()> starter) {
    std::lock_guard<std::mutex> guard(watchdogMutex);
    watchdogStarter = std::move(starter);
}
