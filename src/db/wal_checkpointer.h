#pragma once
// The program database's checkpointer: a connection and a thread of its own that copy the
// write-ahead log into the database file, so that the threads that commit (the engine writer above
// all) do not wait for the two flushes of the disk a checkpoint takes.
//
// While it runs, the database's own connection takes no automatic checkpoint after its commits
// (its `wal_autocheckpoint` reads 0); a hook of the checkpointer sees each commit instead:
// - a commit that leaves the log at `wakePages` or more wakes the checkpointer, which takes a
//   passive checkpoint on its own connection while the writers and readers go on;
// - a commit that leaves the log at `writerPages` or more takes a passive checkpoint itself, on
//   the committing thread, as the automatic checkpoint did. A writer that never pauses between its
//   transactions keeps the log from starting again from its beginning (it starts again only when a
//   transaction begins on a log copied whole), so without this bound the log would grow without
//   end. From then until a commit finds the log below the bound again (that checkpoint copied it
//   whole and the next transaction started it again), the checkpointer starts none.
// - stop ends the thread, gives the connection its automatic checkpoint back and takes a final
//   TRUNCATE checkpoint: what was committed is in the database file and the log is empty.
// A checkpointer that cannot open or read the database, or whose checkpoint fails other than by
// finding another checkpoint under way, reports it ("[DB异常] WalCheckpointer...: ...") and the
// committing threads checkpoint the log themselves again, at 1,000 pages, as without it.
//
// Its connection is opened when the program database is opened, with the database's passphrase
// (handed to the page codec and not kept), so that it reads and writes the same enciphered pages.
//
// Threading: open, start, stop and close are called by the threads that open, start and stop the
// database and its writer (never at once with one another); the hook runs on any committing thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "db/data_access_lock.h"

struct sqlite3;

// The automatic checkpoint the database's connection is opened with, and has again after stop.
inline constexpr int kAutoCheckpointPages = 1000;

class WalCheckpointer {
public:
    struct Limits {
        int wakePages = 1000;
        int writerPages = 10'000;
    };

    WalCheckpointer() = default;
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;
    ~WalCheckpointer() { close(); }

    // Opens the checkpointer's connection to the database file at `path` (closing an earlier one).
    // A failure is kept, unreported, for start to report: at opening the program's log may not be
    // open yet.
    void open(const std::string& path, const std::string& passphrase);
    // Takes over the checkpoints of the writer's connection (used under `lock`, the program database's
    // data-access lock) and starts the thread; true when it runs
    // (or already ran). False when there is nothing open to checkpoint, or, reported, when its own
    // connection could not be opened or cannot read the database.
    bool start(sqlite3* writer, DataAccessLock& lock);
    // Ends the thread, hands the checkpoints back to the database's connection and takes the final
    // checkpoint. Nothing when not running.
    void stop();
    // Stops, then closes its connection.
    void close();

    // The checkpoints' thresholds; set before start (tests lower them).
    void setLimits(Limits limits) { limits_ = limits; }

    std::atomic<uint64_t> checkpoints{0};        // passive checkpoints taken on the checkpointer's thread
    std::atomic<uint64_t> writerCheckpoints{0};  // checkpoints taken on a committing thread
    std::atomic<int64_t> writerCheckpointNs{0};  // the time those took

private:
    static int afterCommit(void* self, sqlite3* connection, const char* schema, int pages);
    // A passive checkpoint on the committing thread; true when it copied the whole log.
    bool checkpointOnCommit(sqlite3* connection, const char* schema);
    void wake();
    void run();
    void fail(const char* operation, int code);

    Limits limits_;
    sqlite3* connection_ = nullptr;
    std::string openError_;
    sqlite3* writer_ = nullptr;        // while running
    DataAccessLock* writerLock_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;    // guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    std::atomic<bool> failed_{false};
    // The log reached writerPages: the committing threads' checkpoint, not the checkpointer's.
    std::atomic<bool> writersTurn_{false};
};
