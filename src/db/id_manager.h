#pragma once
// Persistent ID sequences: the ids of every object the program stores and the order references it
// sends to brokers.
//
// Taking an id is one atomic increment on the caller's thread (each counter on a cache line of its
// own); object ids also request a flush, which a flush thread serves by writing every sequence back
// to ctp_ids / future_ids under the data-access lock. Any number of requests made while a save runs
// lead to one further save. At start-up each object counter is raised to at least the largest id
// already stored in its table.
//
// Reserve ahead: what is stored for a sequence is its high-water mark, a value no id handed out has
// passed. Start-up reserves a block past the loaded counter and saves it; the taker that would pass
// the mark first stores a new one (a synchronous write under the data-access lock, once per block)
// and only then gets its id. So no id or order reference is handed out twice, whatever number was
// taken since the last save before a crash; a restart continues past the stored mark.
//
// Order references are MMDD x 1,000,000 + a counter of the China calendar day of the start; the
// counter is not flushed when a reference is taken, and its block is 1,000. Past 999,999 references
// in a day nextOrderRef refuses (0 and kOrderRefsUsedUpText) instead of running into the range of
// the next day's prefix.

#include "core/cache_line.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ProgramDatabase;

enum class IdSequence : int {
    Strategy,
    StrategyLeg,
    LegOrder,
    BatchOrder,
    MultilegComb,
    MultilegCombTire,  // loaded and saved; no operation takes ids from it
    Autotrade,
    AccountGroup,
    TriggerLine,
};
inline constexpr int kIdSequenceCount = 9;

class IDManager {
public:
    IDManager() = default;
    IDManager(const IDManager&) = delete;
    IDManager& operator=(const IDManager&) = delete;
    // Calls stop().
    ~IDManager();

    // The process-wide manager (destroyed before the process-wide ProgramDatabase).
    static IDManager& instance();

    // Start-up after the database is open: attaches it, derives today's MMDD from the China date
    // of `nowSeconds`, loads and seeds the counters, resets the order-reference counter on a new
    // day, saves, and starts the flush thread once.
    void start(ProgramDatabase& database, std::int64_t nowSeconds);

    // The next order reference, or 0 when today's 999,999 are used up (kOrderRefsUsedUpText is
    // then on the debug output; the caller shows it to the user).
    std::uint32_t nextOrderRef() noexcept;
    // An atomic increment of the sequence, a flush request, the new value.
    std::int64_t nextId(IdSequence sequence);
    std::int64_t nextStrategyId() { return nextId(IdSequence::Strategy); }
    std::int64_t nextStrategyLegId() { return nextId(IdSequence::StrategyLeg); }
    std::int64_t nextLegOrderId() { return nextId(IdSequence::LegOrder); }
    std::int64_t nextBatchOrderId() { return nextId(IdSequence::BatchOrder); }
    std::int64_t nextMultilegCombId() { return nextId(IdSequence::MultilegComb); }
    std::int64_t nextAutotradeId() { return nextId(IdSequence::Autotrade); }
    std::int64_t nextAccountGroupId() { return nextId(IdSequence::AccountGroup); }
    std::int64_t nextTriggerLineId() { return nextId(IdSequence::TriggerLine); }

    void requestFlush();
    // Writes all eleven rows under the data-access lock; nothing without a database.
    void saveAll();
    // Stops the flush thread and saves; a second call does nothing. A later start() brings the
    // flush thread up again.
    void stop();

    // Internal steps of start(), exposed for tests.
    void loadSequences(const char* table);
    void seedFromTables(IdSequence sequence, const char* table);
    void upsertSequence(const char* table, const char* key, std::int64_t value);

    // The last id handed out (the next is one more).
    std::int64_t current(IdSequence sequence) const noexcept;
    std::uint16_t orderRefDate() const noexcept { return ctpreq_mmdd_; }
    std::uint32_t orderRefCounter() const noexcept { return ctpreq_seq_.load(); }
    // The stored high-water marks: no id of the sequence (no order reference counter) passes them.
    std::int64_t reservedThrough(IdSequence sequence) const noexcept;
    std::int64_t orderRefReservedThrough() const noexcept { return ctpreq_reserved_.load(); }
    // Number of completed saveAll runs.
    std::uint64_t saveCount() const noexcept { return saves_.load(); }

    static const char* sequenceKey(IdSequence sequence) noexcept;

    static constexpr std::uint32_t kMaxOrderRefsPerDay = 999999;
    static constexpr std::int64_t kOrderRefReserveBlock = 1000;
    static constexpr std::int64_t kIdReserveBlock = 100;
    static constexpr const char* kOrderRefsUsedUpText =
        "今日报单引用已用尽(每日上限 999999), 不再发出新报单";

private:
    struct alignas(kCacheLineSize) Counter {
        std::atomic<std::int64_t> value{0};
        std::atomic<std::int64_t> reserved{0};  // the stored high-water mark
    };

    void flushLoop();
    // Raises the sequence's mark past `id` and stores it before returning (no database: in memory).
    void reserveThrough(IdSequence sequence, std::int64_t id);
    void reserveOrderRefsThrough(std::int64_t counter);
    // Stores the row of a new mark and sets the mark, both under the data-access lock.
    void storeMark(const char* table, const char* key, std::atomic<std::int64_t>& mark, std::int64_t value);
    std::atomic<std::int64_t>& counter(IdSequence sequence) noexcept {
        return counters_[static_cast<int>(sequence)].value;
    }

    ProgramDatabase* database_ = nullptr;
    std::int32_t last_updated_by_ = 0;
    std::uint16_t ctpreq_mmdd_ = 0;
    alignas(kCacheLineSize) std::atomic<std::uint32_t> ctpreq_seq_{0};
    std::atomic<std::int64_t> ctpreq_reserved_{0};
    Counter counters_[kIdSequenceCount];
    std::atomic<std::uint64_t> saves_{0};

    std::mutex reserveMutex_;  // taken before the data-access lock, never while holding it

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;   // guarded by mutex_
    bool flushRequested_ = false;  // guarded by mutex_
    bool started_ = false;         // guarded by mutex_: the flush thread runs
    std::thread flushThread_;
};

// Opens the program database, loads and publishes the node trading options, brings the ID
// sequences up and starts the back end's watchdog. Database exceptions of the opening pass
// through.
void initBackendStore(const std::string& databasePath);
// The same on given objects (tests, tools).
void initBackendStore(ProgramDatabase& database, IDManager& ids, const std::string& databasePath);

// Installed by the back end before start-up: starts its watchdog thread. initBackendStore calls it
// at every start-up; starting a watchdog that runs already does nothing.
void setBackendWatchdogStarter(std::function<void()> starter);
