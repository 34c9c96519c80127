#pragma once
// Background writers of the program database and the query executor.
//
// AsyncDBWriter owns one thread that performs queued work on the database. Two exist:
// g_async_db_writer (the back end's engine writer) and g_ui_async_writer (the user interface's).
// Both take tasks (callables) into a queue of at most 8,192; the engine writer also drains a ring of
// 4,096 typed write requests (DbRequestRing) in batches of up to 1,024, dropping requests that a later
// request of the same kind for the same object makes redundant.
//
// Threading contract:
// - postTask and postAsyncDBItem may be called from any thread at once. Neither blocks: a full queue
//   drops the task (counted in `dropped`), a full ring refuses the request (counted in `ev_dropped`),
//   and the caller decides what to do (a refused request is written by the poster itself).
// - Ring posts are lock-free and allocation-free (producers compete for the producer position with a
//   compare-exchange); the writer's thread is the single consumer. The writer's mutex is taken
//   briefly after each post only to order the wake-up against the thread's emptiness test.
// - Posts after stop() has begun are refused without counting. stop() closes the writer, waits until
//   no post call is inside it, lets the thread run everything already queued, then joins it; it may be
//   called any number of times, from several threads.
// - Requests and tasks run on the writer's thread one at a time, in posting order within the ring and
//   within the queue; after each task is taken, the ring is drained before the task runs.
// - With a database set (setRingDatabase), the requests of one drain are written in one transaction
//   (bounded by kDbTransactionRows and kDbTransactionMaxNs; more are split over several) that holds
//   the data-access lock as a pass (db/data_access_lock.h). Each request runs inside a savepoint of
//   its own (a request of one statement, isSingleStatementWrite, needs none: SQLite undoes a failed
//   statement itself): one that throws rolls back only its own writes, is counted in `failed` and
//   printed, and the others are kept. A request's acknowledgement is given only once its transaction has
//   committed; a failed commit rolls the transaction back and reports each of its requests failed.
//   Without a database each request runs on its own as its handler writes it.
// - Counters are never reset; a non-zero dropped, failed, ev_dropped, ev_unrouted or gen_expired marks
//   every later heartbeat line " [ABNORMAL]".

#include "db/db_write_record.h"

class ProgramDatabase;

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr std::size_t kDbRingCapacity = 4096;
inline constexpr std::size_t kDbRingBatch = 1024;
// Slots of the table a drain finds the requests a later one carries in (twice the batch, a power of two).
inline constexpr std::size_t kKeeperSlots = 2 * kDbRingBatch;
static_assert((kKeeperSlots & (kKeeperSlots - 1)) == 0);
inline constexpr std::size_t kDbTaskQueueCapacity = 8192;
// One transaction of the engine writer holds at most this many requests and stays open at most this
// long (the data-access lock is held for as long; a longer batch is written in several).
inline constexpr std::size_t kDbTransactionRows = 1024;
inline constexpr int64_t kDbTransactionMaxNs = 20'000'000;

// Bounded multi-producer, single-consumer ring of write requests. Every cell starts with its sequence
// equal to its index. "Full" means the cell the producer position points at has not been consumed
// since its previous lap: the post is refused, never waited for.
class DbRequestRing {
public:
    DbRequestRing() noexcept;
    DbRequestRing(const DbRequestRing&) = delete;
    DbRequestRing& operator=(const DbRequestRing&) = delete;

    // Any thread. False when full.
    bool tryPush(const DbWriteRequest& request) noexcept;
    // Consumer thread only. False when empty.
    bool tryPop(DbWriteRequest& out) noexcept;
    // A snapshot that may be stale by the time it is read; true when the two positions are equal.
    bool empty() const noexcept;

private:
    struct Cell {
        std::atomic<uint64_t> sequence;
        DbWriteRequest request;
    };
    alignas(64) std::atomic<uint64_t> producer_{0};
    alignas(64) std::atomic<uint64_t> consumer_{0};
    alignas(64) Cell cells_[kDbRingCapacity];
};

// The request ring of the engine writer, in static storage, prepared at process start.
DbRequestRing& dbRequestRing();

using DbWriteHandler = DbWriteOutcome (*)(DbWriteRequest&);

class AsyncDBWriter {
public:
    // `ring` is null for a writer without requests (the UI writer).
    explicit AsyncDBWriter(DbRequestRing* ring = nullptr);
    AsyncDBWriter(const AsyncDBWriter&) = delete;
    AsyncDBWriter& operator=(const AsyncDBWriter&) = delete;
    // Stops the writer first (a writer is destroyed only after its thread was joined).
    ~AsyncDBWriter();

    // Starts the thread once; reopens the writer to posts.
    void start();
    // Queues a task; an empty task is ignored, a closed writer or a full queue discards it.
    void postTask(std::function<void()> task);
    // The same; true when the task was queued, false when it was discarded (the caller may then do
    // the work itself).
    bool tryPostTask(std::function<void()> task);
    // Copies the request into the ring; false when refused (closed, no ring, no handler, full).
    bool postRequest(const DbWriteRequest& request) noexcept;
    // Installs the ring handler (executeDbWriteRequest in the back end). Posts are refused before.
    void setRingHandler(DbWriteHandler handler) noexcept { handler_.store(handler, std::memory_order_release); }
    // The database the ring handler writes: the drained requests are then written in transactions
    // of many. Set before start (or while nothing is posted); null writes each request on its own.
    void setRingDatabase(ProgramDatabase* database) noexcept { database_.store(database, std::memory_order_release); }
    // How long one transaction may stay open before the rest of the drain goes into the next
    // (kDbTransactionMaxNs unless set; tests that count transactions lift it).
    void setTransactionMaxNs(int64_t ns) noexcept { transactionMaxNs_.store(ns, std::memory_order_relaxed); }
    void stop();

    std::size_t pending();
    bool hasRing() const noexcept { return ring_ != nullptr; }

    // The 60-second heartbeat text (without the trailing line end the loop prints).
    std::string heartbeatLine();

    std::atomic<uint64_t> processed{0};
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> failed{0};
    std::atomic<uint64_t> deduped{0};
    std::atomic<uint64_t> ev_processed{0};
    std::atomic<uint64_t> ev_dropped{0};
    std::atomic<uint64_t> ev_deduped{0};
    std::atomic<uint64_t> ev_unrouted{0};
    std::atomic<uint64_t> gen_expired{0};
    std::atomic<uint64_t> ev_committed{0};     // requests written in a transaction that committed
    std::atomic<uint64_t> ev_transactions{0};  // transactions committed

private:
    bool enterGate() noexcept;
    void leaveGate() noexcept { inUse_.fetch_sub(1, std::memory_order_acq_rel); }
    void run();
    void drainRing();
    // Runs one request; its fate for the acknowledgement (kDbAckCommitted meaning "written").
    uint8_t dispatch(DbWriteRequest& request);
    void writeBatch();
    // One transaction from batch_[first]; returns the index after the last request it took.
    size_t writeTransaction(ProgramDatabase& database, size_t first);
    uint8_t writeRow(ProgramDatabase& database, DbWriteRequest& request);
    bool ringEmpty() const noexcept { return ring_ == nullptr || ring_->empty(); }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;  // guarded by mutex_
    bool running_ = false;                      // guarded by mutex_
    std::thread thread_;
    std::atomic<int64_t> inUse_{0};  // post calls inside; sign bit: closed
    std::atomic<int32_t> stopState_{0};  // 0 open, 1 stopping, 2 stopped
    DbRequestRing* const ring_;
    std::atomic<DbWriteHandler> handler_{nullptr};
    // Reused by the drain (writer thread only) so that draining allocates nothing in steady state.
    std::vector<DbWriteRequest> batch_;
    std::vector<uint8_t> skip_;
    std::vector<int32_t> keepers_;  // open-addressed table of the batch's kept coalescable requests (index or -1)
    std::vector<size_t> supersededBy_;  // for a skipped request, the later one that carries it
    std::vector<uint8_t> fate_;         // per request of the batch, a DbWriteAck
    std::atomic<ProgramDatabase*> database_{nullptr};
    std::atomic<int64_t> transactionMaxNs_{kDbTransactionMaxNs};
};

// The two process-wide writer slots; empty before application start and after their destroy.
extern std::atomic<AsyncDBWriter*> g_async_db_writer;
extern std::atomic<AsyncDBWriter*> g_ui_async_writer;

// Creates and starts g_async_db_writer (with the request ring) and g_ui_async_writer (without one),
// each only when its slot is empty.
void startAsyncDbWriters();
// Stop, destroy and clear the slot; nothing when the slot is empty. The engine writer's also stops
// the program database's checkpointer once the writer has written everything it held (its final
// checkpoint copies the log into the file).
void stopBackendDbWriter();
void stopUiDbWriter();

// Posts into g_async_db_writer's ring; false when there is no engine writer or it refuses.
bool postAsyncDBItem(const DbWriteRequest& request) noexcept;

// The query executor: two threads running queued query jobs. The front end takes a present executor
// as the sign that the back end's query path is ready.
class AsyncQueryExecutor {
public:
    AsyncQueryExecutor() = default;
    AsyncQueryExecutor(const AsyncQueryExecutor&) = delete;
    AsyncQueryExecutor& operator=(const AsyncQueryExecutor&) = delete;
    ~AsyncQueryExecutor();

    void start();
    void stop();
    // Queues a job; false when the executor is not running or its queue (8,192) is full (counted
    // in `dropped`).
    bool post(std::function<void()> job);
    std::size_t pending();
    std::string heartbeatLine();

    std::atomic<uint64_t> processed{0};
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint64_t> failed{0};

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;  // guarded by mutex_
    bool running_ = false;                      // guarded by mutex_
    std::vector<std::thread> threads_;
};

extern std::atomic<AsyncQueryExecutor*> g_async_query_executor;
void startAsyncQueryExecutor();
void destroyAsyncQueryExecutor();
