/*
 * Runs write-ahead log checkpoints on a second SQLite connection, driven by a hook on the writer's
 * commits. The hook passes the log's page count on in one of two ways: it wakes the thread through
 * a flag under the mutex, or it checkpoints on the spot. Two atomics steer this: one keeps the
 * thread idle while the committing side has the turn, the other hands the work to the committers
 * for good after a failure. The connection must be opened before start, and stop joins the thread
 * before it uses that connection itself.
 */
#include "db/wal_checkpointer.h"

#include "db/cppsqlite3.h"
#include "db/db_error_report.h"

#include <sqlite3.h>

#include <chrono>

namespace {

// How long the final checkpoint waits for a reader or writer of the database to finish.
constexpr int kFinalCheckpointWaitMs = 1000;

// Extended codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xff is 5, SQLITE_BUSY.
bool busy(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

}  // namespace

void WalCheckpointer::open(const std::string& path, const std::string& passphrase) {
    close();
    openError_.clear();
    sqlite3* connection = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // The key has to be set before anything reads the file. Setting it does not test it; the
        // query in start does.
        rc = sqlite3_key_v2(connection, "main", passphrase.data(), static_cast<int>(passphrase.size()));
    }
    if (rc != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. A failed open
        // can still leave a handle that must be closed, and closing null does nothing.
        openError_ = CppSQLite3Exception(rc, connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc)).errorMessage();
        sqlite3_close(connection);
        return;
    }
    // Passive checkpoints do not use the busy handler, so this wait counts for the TRUNCATE one in
    // stop.
    sqlite3_busy_timeout(connection, kFinalCheckpointWaitMs);
    // Its checkpoints flush the log and the file as the database's own connection's would.
    sqlite3_exec(connection, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    connection_ = connection;
}

bool WalCheckpointer::start(sqlite3* writer, DataAccessLock& lock) {
    if (thread_.joinable()) return true;
    if (writer == nullptr) return false;
    if (connection_ == nullptr) {
        if (!openError_.empty()) reportDbError("WalCheckpointer::start", openError_.c_str());
        return false;
    }
    // A wrong key reads as "file is not a database" here, before any page is copied.
    const int rc = sqlite3_exec(connection_, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        reportDbError("WalCheckpointer::start", CppSQLite3Exception(rc, sqlite3_errmsg(connection_)));
        return false;
    }
    failed_.store(false, std::memory_order_relaxed);
    writersTurn_.store(false, std::memory_order_relaxed);
    {
        // This name hides the parameter inside the block only; below it, lock is the data-access
        // lock again.
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = false;
        stopping_ = false;
    }
    writer_ = writer;
    writerLock_ = &lock;
    thread_ = std::thread([this] { run(); });
    // The hook goes in last, with the flags reset and the thread started, and under the lock that
    // guards the writer's connection.
    std::lock_guard<DataAccessLock> guard(lock);
    sqlite3_wal_hook(writer, &WalCheckpointer::afterCommit, this);
    return true;
}

void WalCheckpointer::stop() {
    // A thread that ended through fail is still joinable, so stop also joins it and removes the
    // hook.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    {
        // Under the connection's own mutex SQLite swaps the hook: no commit is inside it afterwards.
        std::lock_guard<DataAccessLock> lock(*writerLock_);
        // Automatic checkpointing and the hook share one slot in SQLite, so this call replaces
        // afterCommit.
        sqlite3_wal_autocheckpoint(writer_, kAutoCheckpointPages);
    }
    writer_ = nullptr;
    writerLock_ = nullptr;
    if (failed_.load(std::memory_order_relaxed)) return;
    const int rc = sqlite3_wal_checkpoint_v2(connection_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Busy: a reader still holds part of the log; the last connection's close copies it.
    if (rc != SQLITE_OK && !busy(rc)) {
        reportDbError("WalCheckpointer::stop", CppSQLite3Exception(rc, sqlite3_errmsg(connection_)));
    }
}

void WalCheckpointer::close() {
    stop();
    if (connection_ != nullptr) {
        sqlite3_close(connection_);
        connection_ = nullptr;
    }
}

// With the default limits, a log of 999 pages does nothing, 1,000 wakes the thread and 10,000
// makes the committing thread copy.
int WalCheckpointer::afterCommit(void* self, sqlite3* connection, const char* schema, int pages) {
    auto& checkpointer = *static_cast<WalCheckpointer*>(self);
    if (checkpointer.failed_.load(std::memory_order_relaxed)) {
        if (pages >= kAutoCheckpointPages) checkpointer.checkpointOnCommit(connection, schema);
    } else if (pages >= checkpointer.limits_.writerPages) {
        // Raised before the copy, so the thread does not begin a checkpoint that would compete
        // with this one. It drops at once if the whole log was copied, otherwise at a later
        // commit.
        checkpointer.writersTurn_.store(true, std::memory_order_release);
        if (checkpointer.checkpointOnCommit(connection, schema)) {
            checkpointer.writersTurn_.store(false, std::memory_order_release);
        }
    } else {
        // Below the bound the log has started again (or was never past it): the turn is over.
        checkpointer.writersTurn_.store(false, std::memory_order_release);
        if (pages >= checkpointer.limits_.wakePages) checkpointer.wake();
    }
    // Another code would make the committed statement report an error.
    return SQLITE_OK;
}

bool WalCheckpointer::checkpointOnCommit(sqlite3* connection, const char* schema) {
    const auto t0 = std::chrono::steady_clock::now();
    int log = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(connection, schema, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    writerCheckpointNs.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count(),
        std::memory_order_relaxed);
    if (rc != SQLITE_OK) return false;  // another checkpoint under way: the next commit tries again
    writerCheckpoints.fetch_add(1, std::memory_order_relaxed);
    // A passive checkpoint succeeds even when a reader holds it back: 8,000 of 10,000 pages copied
    // is SQLITE_OK, but false here.
    return copied == log;
}

void WalCheckpointer::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = true;
    }
    wake_.notify_one();
}

void WalCheckpointer::run() {
    for (;;) {
        {
            // Released before the checkpoint, so a commit calling wake does not wait for the disk.
            // Wakes that arrive meanwhile merge into one further pass.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || wanted_; });
            if (stopping_) return;
            wanted_ = false;
        }
        // The request is dropped, not kept; a later commit past wakePages raises it again.
        if (writersTurn_.load(std::memory_order_acquire)) continue;
        const int rc = sqlite3_wal_checkpoint_v2(connection_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            checkpoints.fetch_add(1, std::memory_order_relaxed);
        } else if (!busy(rc)) {
            fail("WalCheckpointer::checkpoint", rc);
            return;
        }
    }
}

void WalCheckpointer::fail(const char* operation, int code) {
    // Set before the report, so following commits take over without waiting for it.
    failed_.store(true, std::memory_order_relaxed);
    reportDbError(operation, CppSQLite3Exception(code, sqlite3_errmsg(connection_)));
}
