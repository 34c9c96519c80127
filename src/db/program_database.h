#pragma once
// The program database object: the connection to db/tamsilk.db that every data access uses, the
// data-access lock that serialises every use of it, the prepared-statement caches of its
// connections, and the checkpointer that copies its log into the file on a connection of its own
// (db/wal_checkpointer.h; it takes no data-access lock but to hand the checkpoints over).
//
// Locking rules:
// - Every data-access operation, the write executor and the ID sequences hold `dataAccessLock` for
//   the whole of each use of the connection (statements, cached statements, transactions). The
//   lock is not re-entrant: an operation never calls another locking operation while it holds it.
// - Lock order: dataAccessLock, then the cache registry's mutex, then one cache's mutex.
// - The wrapper objects themselves never take the data-access lock.
// - The engine writer's pass holds the lock for one transaction of many requests; the handlers it
//   runs take the lock as usual and pass through on its thread (db/data_access_lock.h).

#include "db/cppsqlite3.h"
#include "db/data_access_lock.h"
#include "db/statement_cache.h"
#include "db/wal_checkpointer.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

class ProgramDatabase {
public:
    ProgramDatabase() = default;
    ProgramDatabase(const ProgramDatabase&) = delete;
    ProgramDatabase& operator=(const ProgramDatabase&) = delete;
    // Closes the checkpointer, empties the start-up notices, destroys every statement cache, then
    // closes the connection (the last one: its close copies the log into the file).
    ~ProgramDatabase();

    // The statement cache of a connection, created (capacity 100) on first request; never null.
    StatementCache* getStatementCache(sqlite3* connection);
    // The cache of this database's own connection.
    StatementCache* statementCache() { return getStatementCache(db.handle()); }

    // Closes the checkpointer, destroys the caches (finalising their statements) and closes the
    // connection; a later open starts with empty caches. Throws like CppSQLite3DB::close. No
    // CachedStatement may be in use (its statement would be finalised under it); the program closes
    // only at exit.
    void close();

    CppSQLite3DB db;
    DataAccessLock dataAccessLock;
    // Opened with the database (openBackendDatabase), started and stopped with the engine writer.
    WalCheckpointer checkpointer;
    // Notices of the opening and migration, in append order; the back end's start-up writes them
    // to its total log once the log is open and empties the list.
    std::vector<std::string> startupNotices;

private:
    void destroyStatementCaches();

    std::mutex statementCachesMutex_;
    std::unordered_map<sqlite3*, std::unique_ptr<StatementCache>> statementCaches_;  // guarded by statementCachesMutex_
};

// The process-wide program database, alive for the whole process.
ProgramDatabase& programDatabase();
