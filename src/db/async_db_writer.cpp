/*
 * Moves database work off the calling threads. Fixed-size requests travel through a lock-free ring
 * and general tasks through a mutex-guarded queue; one writer thread takes both, drops requests
 * that a later one makes redundant, writes the rest in bounded transactions and then sends each
 * request its acknowledgement. A separate executor runs query jobs on two threads. The live
 * objects sit in global atomic slots, which the start functions fill and the stop functions empty.
 * Stopping first turns new work away and then lets the threads finish what is queued.
 */
#include "db/async_db_writer.h"

#include "db/cached_statement.h"
#include "db/cppsqlite3.h"
#include "db/program_database.h"
#include "core/trace_print.h"

#include <algorithm>
#include <chrono>
#include <sqlite3.h>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <limits>
#include <utility>

std::atomic<AsyncDBWriter*> g_async_db_writer{nullptr};
std::atomic<AsyncDBWriter*> g_ui_async_writer{nullptr};
std::atomic<AsyncQueryExecutor*> g_async_query_executor{nullptr};

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kHeartbeatInterval = std::chrono::seconds(60);
// This value is the sign bit alone. Or-ed into inUse_ it makes the number negative while the low
// 63 bits go on counting the posters inside: with two inside, masking the sign off still gives 2.
constexpr int64_t kGateClosed = std::numeric_limits<int64_t>::min();

// "心跳" in the system code page: the heartbeat lines go to the debug print, which takes GBK.
#define KS_HEARTBEAT_GBK "\xD0\xC4\xCC\xF8"

// Stops at the clock's largest value instead of overflowing, which would give a deadline in the
// past.
SteadyClock::time_point deadlineFrom(SteadyClock::time_point now) {
    if (now > SteadyClock::time_point::max() - kHeartbeatInterval) {
        return SteadyClock::time_point::max();
    }
    return now + kHeartbeatInterval;
}

// Requests outside these two ranges are each written, however alike they are. supersedes and
// coalesceHash count on this filter: they tell strategy codes from trigger-line codes by comparing
// with 113 alone.
bool coalescable(uint16_t type) {
    return (type >= 100 && type <= 113) || (type >= 200 && type <= 204);
}

// Whether a later request `later` makes `earlier` redundant: same code and, for strategy codes, the
// same strategy and generation; for trigger-line codes the same line and generation.
bool supersedes(const DbWriteRequest& later, const DbWriteRequest& earlier) {
    if (later.type != earlier.type) {
        return false;
    }
    if (earlier.type <= 113) {
        // The generation is compared as well as the address, so requests for two generations at
        // the same address do not replace each other.
        return later.strategy == earlier.strategy && later.strategyGeneration == earlier.strategyGeneration;
    }
    return later.triggerLine == earlier.triggerLine &&
           later.triggerLineGeneration == earlier.triggerLineGeneration;
}

// The object and generation a coalescable request writes, hashed for the keepers' table.
std::size_t coalesceHash(const DbWriteRequest& r) {
    // Has to use the same fields as supersedes, or two matching requests could start from
    // different slots and miss each other. Equal hashes prove nothing by themselves; supersedes
    // decides.
    const bool strategy = r.type <= 113;
    const auto object = reinterpret_cast<std::uintptr_t>(strategy ? static_cast<const void*>(r.strategy)
                                                                   : static_cast<const void*>(r.triggerLine));
    const auto generation = static_cast<uint32_t>(strategy ? r.strategyGeneration : r.triggerLineGeneration);
    uint64_t h = (static_cast<uint64_t>(object) >> 4) * 0x9E3779B97F4A7C15ull;
    // The 16-bit code fills the low bits under the generation: generation 3 with code 101 gives 3
    // * 65536 + 101 = 196709.
    h ^= (static_cast<uint64_t>(generation) << 16 | r.type) * 0xC2B2AE3D27D4EB4Full;
    // The table index is taken from the low bits, so the high bits are folded down into them.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

// ---- ring ---------------------------------------------------------------------------------------

DbRequestRing::DbRequestRing() noexcept {
    // A cell's sequence tells whose turn it is. For position p it is p while the cell is free, p +
    // 1 once the request is stored, and p + kDbRingCapacity after it has been taken, which makes
    // the cell free for the next lap.
    for (std::size_t i = 0; i < kDbRingCapacity; ++i) {
        cells_[i].sequence.store(i, std::memory_order_relaxed);
        cells_[i].request = DbWriteRequest{};
    }
}

bool DbRequestRing::tryPush(const DbWriteRequest& request) noexcept {
    uint64_t position = producer_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[position % kDbRingCapacity];
        const uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (sequence == position) {
            // Winning this exchange reserves the cell for one producer. A weak exchange may also
            // fail without a rival; the loop then simply tries again.
            if (producer_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.request = request;
                // The release store comes after the copy and publishes it: a consumer that reads
                // position + 1 sees the whole request.
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
            // another producer won the position; `position` now holds the current one
        } else if (sequence < position) {
            return false;  // the cell of this lap has not been consumed yet: full
        } else {
            // Other producers have moved on since the position was read, so take the current one.
            position = producer_.load(std::memory_order_relaxed);
        }
    }
}

// For one consumer thread at a time, since the position is advanced without an exchange. A
// position that a producer has reserved but not yet published reads as nothing to take, even if
// later cells are ready, which keeps the order of positions.
bool DbRequestRing::tryPop(DbWriteRequest& out) noexcept {
    const uint64_t position = consumer_.load(std::memory_order_relaxed);
    Cell& cell = cells_[position % kDbRingCapacity];
    if (cell.sequence.load(std::memory_order_acquire) <= position) {
        return false;
    }
    out = cell.request;
    consumer_.store(position + 1, std::memory_order_relaxed);
    // Done last, because from here on a producer may overwrite the cell.
    cell.sequence.store(position + kDbRingCapacity, std::memory_order_release);
    return true;
}

// Compares positions and not cells, so a request still being copied in already counts as present.
// tryPop can therefore return false just after this did.
bool DbRequestRing::empty() const noexcept {
    return producer_.load(std::memory_order_acquire) == consumer_.load(std::memory_order_acquire);
}

DbRequestRing& dbRequestRing() {
    static DbRequestRing* ring = new DbRequestRing();  // lives for the whole process
    return *ring;
}

// ---- writer -------------------------------------------------------------------------------------

AsyncDBWriter::AsyncDBWriter(DbRequestRing* ring) : ring_(ring) {
    // Without a ring the writer handles tasks alone and needs none of the batch buffers. With one,
    // they are sized once here and reused by each batch; -1 in keepers_ marks a free slot.
    if (ring_ != nullptr) {
        batch_.reserve(kDbRingBatch);
        skip_.reserve(kDbRingBatch);
        keepers_.assign(kKeeperSlots, -1);
        supersededBy_.reserve(kDbRingBatch);
        fate_.reserve(kDbRingBatch);
    }
}

AsyncDBWriter::~AsyncDBWriter() { stop(); }

void AsyncDBWriter::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopState_.store(0, std::memory_order_release);
    // Clears the sign bit and keeps the count, which opens the gate again after an earlier stop.
    inUse_.fetch_and(std::numeric_limits<int64_t>::max(), std::memory_order_acq_rel);
    if (running_) {
        return;
    }
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

// Counts the caller in, unless the gate is closed. Test and increment are one exchange, so nobody
// can slip in after stop has closed it. A true result has to be matched by leaveGate, or stop
// would wait forever.
bool AsyncDBWriter::enterGate() noexcept {
    int64_t value = inUse_.load(std::memory_order_acquire);
    for (;;) {
        if (value < 0) {
            return false;
        }
        if (inUse_.compare_exchange_weak(value, value + 1, std::memory_order_acq_rel)) {
            return true;
        }
    }
}

void AsyncDBWriter::postTask(std::function<void()> task) { (void)tryPostTask(std::move(task)); }

// False means the task will not run: it was empty, the writer is stopping or the queue is full.
// Just the last case is counted in dropped.
bool AsyncDBWriter::tryPostTask(std::function<void()> task) {
    if (!task) {
        return false;
    }
    if (!enterGate()) {
        return false;
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.size() < kDbTaskQueueCapacity) {
            tasks_.push_back(std::move(task));
            wake_.notify_one();
            queued = true;
        } else {
            dropped.fetch_add(1, std::memory_order_relaxed);
        }
    }
    leaveGate();
    return queued;
}

// On false nothing here frees the request's payload or answers its acknowledgement, so both are
// still the caller's concern. The handler is checked before the push, so no request enters the
// ring while there is nobody to write it.
bool AsyncDBWriter::postRequest(const DbWriteRequest& request) noexcept {
    if (!enterGate()) {
        return false;
    }
    if (ring_ == nullptr || handler_.load(std::memory_order_acquire) == nullptr || !ring_->tryPush(request)) {
        ev_dropped.fetch_add(1, std::memory_order_relaxed);
        leaveGate();
        return false;
    }
    {
        // A writer that has just found the ring empty is now either waiting or about to see it.
        std::lock_guard<std::mutex> lock(mutex_);
    }
    // The push is made without mutex_. Had the lock above not been taken, this signal could fall
    // between the writer's look at the ring and its wait, and the request would lie there until
    // the next wake or the heartbeat deadline.
    wake_.notify_one();
    leaveGate();
    return true;
}

// Counts the waiting tasks; requests in the ring and a task already running are not included.
std::size_t AsyncDBWriter::pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

void AsyncDBWriter::stop() {
    // stopState_ goes from 0 to 1 while stopping and to 2 when done. The first caller does the
    // work; the others wait for the 2, so on their return the stop is complete as well.
    int32_t expected = 0;
    if (!stopState_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        while (stopState_.load(std::memory_order_acquire) == 1) {
            std::this_thread::yield();
        }
        return;
    }
    // Closing the gate and waiting for the posters inside comes before running_ is cleared. The
    // thread ends once it finds everything empty, so a push still under way after that would be
    // lost.
    inUse_.fetch_or(kGateClosed, std::memory_order_acq_rel);
    while ((inUse_.load(std::memory_order_acquire) & std::numeric_limits<int64_t>::max()) != 0) {
        std::this_thread::yield();
    }
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wasRunning = running_;
        // Changed under mutex_, so the thread cannot test the old value and then miss the wake
        // below.
        running_ = false;
    }
    if (wasRunning) {
        wake_.notify_all();
        if (thread_.joinable()) {
            // A thread cannot join itself, so a stop from one of the writer's own tasks lets it go
            // instead.
            if (thread_.get_id() == std::this_thread::get_id()) {
                TracePrint("[AsyncDBWriter] stop called from the writer thread; not joined\n");
                thread_.detach();
            } else {
                thread_.join();
            }
        }
    }
    stopState_.store(2, std::memory_order_release);
}

std::string AsyncDBWriter::heartbeatLine() {
    const std::size_t queued = pending();
    // The counters are read one after another while work goes on, so the line is not an exact
    // picture of one moment.
    const unsigned long long p = processed.load(), d = dropped.load(), f = failed.load(),
                             dd = deduped.load(), ep = ev_processed.load(), ed = ev_dropped.load(),
                             edd = ev_deduped.load(), eu = ev_unrouted.load(), ge = gen_expired.load();
    // Coalesced requests are normal and do not count here; lost, failed, unrouted and expired work
    // does.
    const bool abnormal = d != 0 || f != 0 || ed != 0 || eu != 0 || ge != 0;
    char line[512];
    std::snprintf(line, sizeof line,
                  "[AsyncDBWriter " KS_HEARTBEAT_GBK "60s] pending=%zu processed=%llu dropped=%llu failed=%llu "
                  "deduped=%llu | ev_processed=%llu ev_dropped=%llu ev_deduped=%llu ev_unrouted=%llu "
                  "gen_expired=%llu%s",
                  queued, p, d, f, dd, ep, ed, edd, eu, ge, abnormal ? " [ABNORMAL]" : "");
    return line;
}

// Each round handles one task or one batch, or times out idle so that the heartbeat still appears.
// An exception leaving this function would end the process, which is why whatever a task throws is
// caught and counted.
void AsyncDBWriter::run() {
    auto lastHeartbeat = SteadyClock::now();
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto deadline = deadlineFrom(SteadyClock::now());
        while (running_ && tasks_.empty() && ringEmpty()) {
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout) {
                break;
            }
        }
        if (!tasks_.empty()) {
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            // Up to one batch of requests is written before the task runs, so a steady flow of
            // tasks cannot starve the ring. mutex_ is released first, because posters need it.
            drainRing();
            try {
                task();
                processed.fetch_add(1, std::memory_order_relaxed);
            } catch (const std::exception& e) {
                failed.fetch_add(1, std::memory_order_relaxed);
                TracePrint("[AsyncDBWriter] task threw: %s\n", e.what());
            } catch (const CppSQLite3Exception& e) {
                failed.fetch_add(1, std::memory_order_relaxed);
                TracePrint("[AsyncDBWriter] task threw: %s\n", e.errorMessage());
            } catch (...) {
                failed.fetch_add(1, std::memory_order_relaxed);
                TracePrint("[AsyncDBWriter] task threw unknown exception\n");
            }
        } else if (!running_ && ringEmpty()) {
            // Reached with no tasks left, so the thread ends after both queues have been worked
            // off, not as soon as stop is called.
            return;
        } else {
            lock.unlock();
            drainRing();
        }
        const auto now = SteadyClock::now();
        if (now - lastHeartbeat >= kHeartbeatInterval) {
            lastHeartbeat = now;
            TracePrint("%s\n", heartbeatLine().c_str());
        }
    }
}

// Takes at most kDbRingBatch requests, marks the redundant ones and writes the others in their
// original order. What stays in the ring is left to the next round.
void AsyncDBWriter::drainRing() {
    if (ring_ == nullptr) {
        return;
    }
    batch_.clear();
    skip_.clear();
    DbWriteRequest request;
    while (batch_.size() < kDbRingBatch && ring_->tryPop(request)) {
        batch_.push_back(request);
    }
    if (batch_.empty()) {
        return;
    }
    // Coalesce: from the last request back, an earlier status-like request for the same object and
    // generation is redundant, since each of these codes writes the object's latest snapshot.
    skip_.assign(batch_.size(), 0);
    supersededBy_.assign(batch_.size(), 0);
    std::fill(keepers_.begin(), keepers_.end(), -1);
    uint64_t skipped = 0;
    // For codes 101 on strategy A, 101 on B and 101 on A again, all of one generation, index 2 is
    // kept, index 1 is kept, and index 0 is skipped with supersededBy_[0] = 2.
    for (size_t i = batch_.size(); i-- > 0;) {
        const DbWriteRequest& current = batch_[i];
        if (!coalescable(current.type)) {
            continue;
        }
        // At most one kept request per object, generation and code: a later one found in the table
        // carries this one.
        std::size_t slot = coalesceHash(current) & (kKeeperSlots - 1);
        bool redundant = false;
        // Linear probing ends at a match or a free slot. To be sure of a free one, kKeeperSlots
        // must not be smaller than kDbRingBatch, and the mask needs it to be a power of two.
        while (keepers_[slot] >= 0) {
            const auto k = static_cast<size_t>(keepers_[slot]);
            if (supersedes(batch_[k], current)) {
                redundant = true;
                // The table holds kept requests alone, so this index leads straight to a request
                // with a fate of its own.
                supersededBy_[i] = k;
                break;
            }
            slot = (slot + 1) & (kKeeperSlots - 1);
        }
        if (redundant) {
            skip_[i] = 1;
            ++skipped;
            // The handler will not see this request, so its payload has to be freed here.
            batch_[i].releasePayload();
        } else {
            keepers_[slot] = static_cast<int32_t>(i);
        }
    }
    if (skipped != 0) {
        ev_deduped.fetch_add(skipped, std::memory_order_relaxed);
    }
    writeBatch();
    batch_.clear();
}

// Sends the acknowledgements after the whole batch is through, because a request that was written
// can still fail with its transaction's commit.
void AsyncDBWriter::writeBatch() {
    fate_.assign(batch_.size(), kDbAckPending);
    ProgramDatabase* database = database_.load(std::memory_order_acquire);
    // Without a handler no request would write a row, so there is no point in opening
    // transactions.
    const bool transactions = database != nullptr && handler_.load(std::memory_order_acquire) != nullptr;
    for (size_t i = 0; i < batch_.size();) {
        if (skip_[i] != 0) {
            ++i;
        } else if (transactions) {
            i = writeTransaction(*database, i);
        } else {
            fate_[i] = dispatch(batch_[i]);
            ++i;
        }
    }
    // Every fate is final now: the acknowledgements go out, the redundant requests with the fate
    // of the request that carried them.
    for (size_t i = 0; i < batch_.size(); ++i) {
        const uint8_t fate = skip_[i] != 0 ? fate_[supersededBy_[i]] : fate_[i];
        if (batch_[i].ack != nullptr) batch_[i].ack->store(fate, std::memory_order_release);
    }
}

namespace {

// Runs one fixed statement of the pass (its transaction and savepoints); false, printed, on failure.
bool passStatement(ProgramDatabase& database, const char* sql) {
    CachedStatement st(database, sql);
    if (st && st.step() == SQLITE_DONE) return true;
    TracePrint("[AsyncDBWriter] %s failed: %s\n", sql, st.errorText());
    return false;
}

}  // namespace

// Writes requests from `first` on in one transaction, up to a number of rows or a time bound, and
// returns the index where the next one starts. Each way out goes through endPass, which matches
// beginPass.
size_t AsyncDBWriter::writeTransaction(ProgramDatabase& database, size_t first) {
    database.dataAccessLock.beginPass();
    if (!passStatement(database, "BEGIN")) {
        // No transaction to be had: this request is written on its own, as without a database.
        database.dataAccessLock.endPass();
        fate_[first] = dispatch(batch_[first]);
        return first + 1;
    }
    const auto start = SteadyClock::now();
    const auto bound = std::chrono::nanoseconds(transactionMaxNs_.load(std::memory_order_relaxed));
    size_t rows = 0;
    bool lost = false;
    size_t i = first;
    for (; i < batch_.size(); ++i) {
        if (skip_[i] != 0) continue;
        // Skipped requests do not count as rows. The time bound applies from the second row on, so
        // each call gets at least one request done, even with a bound of 0.
        if (rows == kDbTransactionRows || (rows != 0 && SteadyClock::now() - start >= bound)) break;
        fate_[i] = writeRow(database, batch_[i]);
        ++rows;
        // Autocommit is off inside a transaction; finding it on after a failure shows that the
        // transaction is gone.
        if (fate_[i] == kDbAckFailed && sqlite3_get_autocommit(database.db.handle()) != 0) {
            // The error took the whole transaction with it (SQLite rolls back on some errors): the
            // requests before this one are reported, the rest go into a new transaction.
            lost = true;
            // The failed request has its fate and must not be tried again by the next transaction.
            ++i;
            break;
        }
    }
    const bool committed = !lost && passStatement(database, "COMMIT");
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
    if (!committed && !lost) passStatement(database, "ROLLBACK");
    database.dataAccessLock.endPass();
    uint64_t written = 0;
    for (size_t k = first; k < i; ++k) {
        if (skip_[k] != 0 || fate_[k] != kDbAckCommitted) continue;
        if (committed) {
            ++written;
        } else {
            // Rows that looked written are lost with the transaction. With fates committed, not
            // written and failed, a failed commit changes just the first and adds 1 to failed;
            // dispatch has already counted the third.
            fate_[k] = kDbAckFailed;
            failed.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (committed) {
        ev_committed.fetch_add(written, std::memory_order_relaxed);
        ev_transactions.fetch_add(1, std::memory_order_relaxed);
    } else {
        TracePrint("[AsyncDBWriter] transaction of %zu requests rolled back: its requests are not written\n", rows);
    }
    return i;
}

uint8_t AsyncDBWriter::writeRow(ProgramDatabase& database, DbWriteRequest& request) {
    // A single statement that fails is undone by SQLite itself: the savepoint (and the copy of every
    // page it touches that the savepoint keeps) would only repeat that.
    if (isSingleStatementWrite(request.type)) return dispatch(request);
    if (!passStatement(database, "SAVEPOINT kestrune_request")) {
        // dispatch is not reached on this path, so the failure is counted and the payload freed
        // here.
        failed.fetch_add(1, std::memory_order_relaxed);
        TracePrint("[AsyncDBWriter] request not written (type=%u)\n", unsigned{request.type});
        request.releasePayload();
        return kDbAckFailed;
    }
    const uint8_t fate = dispatch(request);
    // A request that threw leaves nothing of its own behind; the rows before it stay.
    if (fate == kDbAckFailed) passStatement(database, "ROLLBACK TO kestrune_request");
    // Needed on both paths: ROLLBACK TO undoes the rows but leaves the savepoint open.
    passStatement(database, "RELEASE kestrune_request");
    return fate;
}

// Runs the handler and turns its result into a fate; kDbAckCommitted is provisional while a
// transaction is open. An expired request counts both as expired and as processed.
uint8_t AsyncDBWriter::dispatch(DbWriteRequest& request) {
    const DbWriteHandler handler = handler_.load(std::memory_order_acquire);
    if (handler == nullptr) {
        ev_unrouted.fetch_add(1, std::memory_order_relaxed);
        request.releasePayload();
        return kDbAckNotWritten;
    }
    // Starts as failed, so the catch blocks need only count and print.
    uint8_t fate = kDbAckFailed;
    try {
        const DbWriteOutcome outcome = handler(request);
        if (outcome == DbWriteOutcome::Expired) {
            gen_expired.fetch_add(1, std::memory_order_relaxed);
        }
        fate = outcome == DbWriteOutcome::Done ? kDbAckCommitted : kDbAckNotWritten;
        ev_processed.fetch_add(1, std::memory_order_relaxed);
    } catch (const std::exception& e) {
        failed.fetch_add(1, std::memory_order_relaxed);
        TracePrint("[AsyncDBWriter] event dispatch threw: %s (type=%u)\n", e.what(), unsigned{request.type});
    } catch (const CppSQLite3Exception& e) {
        failed.fetch_add(1, std::memory_order_relaxed);
        TracePrint("[AsyncDBWriter] event dispatch threw: %s (type=%u)\n", e.errorMessage(),
                   unsigned{request.type});
    } catch (...) {
        failed.fetch_add(1, std::memory_order_relaxed);
        TracePrint("[AsyncDBWriter] event dispatch threw unknown (type=%u)\n", unsigned{request.type});
    }
    request.releasePayload();  // the handler frees it; this only covers a handler that did not
    return fate;
}

// ---- slots --------------------------------------------------------------------------------------

namespace {

void stopAndDestroy(std::atomic<AsyncDBWriter*>& slot) {
    AsyncDBWriter* writer = slot.load(std::memory_order_acquire);
    if (writer == nullptr) {
        return;
    }
    // While the writer is stopping it is still in the slot, and its closed gate turns new posts
    // away.
    writer->stop();
    if (slot.compare_exchange_strong(writer, nullptr, std::memory_order_acq_rel)) {
        delete writer;
    }
}

}  // namespace

// Fills just the slots that are empty, so a repeated call starts nothing new. The backend writer
// reads the shared ring as well as tasks; the UI writer has no ring and takes tasks alone.
void startAsyncDbWriters() {
    if (g_async_db_writer.load(std::memory_order_acquire) == nullptr) {
        auto* writer = new AsyncDBWriter(&dbRequestRing());
        writer->start();
        AsyncDBWriter* expected = nullptr;
        if (!g_async_db_writer.compare_exchange_strong(expected, writer)) {
            delete writer;
        }
    }
    if (g_ui_async_writer.load(std::memory_order_acquire) == nullptr) {
        auto* writer = new AsyncDBWriter(nullptr);
        writer->start();
        AsyncDBWriter* expected = nullptr;
        if (!g_ui_async_writer.compare_exchange_strong(expected, writer)) {
            delete writer;
        }
    }
}

void stopBackendDbWriter() {
    stopAndDestroy(g_async_db_writer);
    // Everything the writer held is committed: the checkpointer's last checkpoint copies it all.
    programDatabase().checkpointer.stop();
}
void stopUiDbWriter() { stopAndDestroy(g_ui_async_writer); }

bool postAsyncDBItem(const DbWriteRequest& request) noexcept {
    AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire);
    if (writer == nullptr) {
        return false;
    }
    return writer->postRequest(request);
}

// ---- query executor -----------------------------------------------------------------------------

AsyncQueryExecutor::~AsyncQueryExecutor() {
    stop();
    // A thread whose own job stopped the executor was kept for a later join; one that destroys its
    // executor from inside a job can only be let go.
    for (std::thread& t : threads_) {
        if (t.joinable()) {
            if (t.get_id() == std::this_thread::get_id()) t.detach();
            else t.join();
        }
    }
}

void AsyncQueryExecutor::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) {
        return;
    }
    running_ = true;
    // With two threads, jobs start in the order posted but may overlap and finish in another
    // order.
    for (int i = 0; i < 2; ++i) {
        threads_.emplace_back([this] { run(); });
    }
}

void AsyncQueryExecutor::stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_ && threads_.empty()) {
            return;
        }
        running_ = false;
        // The threads are moved out under the lock and joined without it, because each worker
        // needs mutex_ to take its last jobs and leave. The swap also gives each thread to one
        // caller.
        threads.swap(threads_);
    }
    wake_.notify_all();
    std::vector<std::thread> kept;
    for (std::thread& t : threads) {
        if (t.get_id() == std::this_thread::get_id()) {
            kept.push_back(std::move(t));  // stopped from one of its own jobs: joined later, not here
        } else if (t.joinable()) {
            t.join();
        }
    }
    if (!kept.empty()) {
        // Put back so that a later stop or the destructor finds the thread and can join it.
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::thread& t : kept) threads_.push_back(std::move(t));
    }
}

bool AsyncQueryExecutor::post(std::function<void()> job) {
    if (!job) {
        return false;
    }
    // The running_ test and the push share one lock with stop, so no job can enter after running_
    // is cleared. This does the work of the writer's gate.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) {
        return false;
    }
    if (tasks_.size() >= kDbTaskQueueCapacity) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    tasks_.push_back(std::move(job));
    wake_.notify_one();
    return true;
}

std::size_t AsyncQueryExecutor::pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.size();
}

std::string AsyncQueryExecutor::heartbeatLine() {
    const std::size_t queued = pending();
    const unsigned long long p = processed.load(), d = dropped.load(), f = failed.load();
    char line[256];
    std::snprintf(line, sizeof line,
                  "[AsyncQueryExecutor " KS_HEARTBEAT_GBK "60s] pending=%zu processed=%llu dropped=%llu failed=%llu%s",
                  queued, p, d, f, (d != 0 || f != 0) ? " [ABNORMAL]" : "");
    return line;
}

void AsyncQueryExecutor::run() {
    // Each of the two threads keeps its own time, so each prints its own heartbeat line with the
    // shared counters.
    auto lastHeartbeat = SteadyClock::now();
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto deadline = deadlineFrom(SteadyClock::now());
        while (running_ && tasks_.empty()) {
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout) {
                break;
            }
        }
        // The queue is looked at before running_, so jobs accepted before a stop are still run.
        if (!tasks_.empty()) {
            std::function<void()> job = std::move(tasks_.front());
            tasks_.pop_front();
            // Released before the job runs, so the other thread can take work and the job itself
            // may post or stop.
            lock.unlock();
            try {
                job();
                processed.fetch_add(1, std::memory_order_relaxed);
            } catch (const std::exception& e) {
                failed.fetch_add(1, std::memory_order_relaxed);
                TracePrint("[AsyncQueryExecutor] task threw: %s\n", e.what());
            } catch (...) {
                failed.fetch_add(1, std::memory_order_relaxed);
                TracePrint("[AsyncQueryExecutor] task threw unknown exception\n");
            }
        } else if (!running_) {
            return;
        } else {
            lock.unlock();
        }
        const auto now = SteadyClock::now();
        if (now - lastHeartbeat >= kHeartbeatInterval) {
            lastHeartbeat = now;
            TracePrint("%s\n", heartbeatLine().c_str());
        }
    }
}

// When two callers race, the one that does not get the slot deletes its own executor, which stops
// and joins its threads.
void startAsyncQueryExecutor() {
    if (g_async_query_executor.load(std::memory_order_acquire) != nullptr) {
        return;
    }
    auto* executor = new AsyncQueryExecutor();
    executor->start();
    AsyncQueryExecutor* expected = nullptr;
    if (!g_async_query_executor.compare_exchange_strong(expected, executor)) {
        delete executor;
    }
}

void destroyAsyncQueryExecutor() {
    // The slot is emptied in one step before the delete, so two callers cannot both get the
    // pointer; the later one deletes null, which does nothing.
    AsyncQueryExecutor* executor = g_async_query_executor.exchange(nullptr, std::memory_order_acq_rel);
    delete executor;  // the destructor stops and joins
}
