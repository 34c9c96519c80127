/*
 * Owns the shutdown order of the program database and hands out one statement cache per
 * connection, created on first request under a mutex.
 */
#include "db/program_database.h"

ProgramDatabase::~ProgramDatabase() {
    checkpointer.close();
    startupNotices.clear();
    destroyStatementCaches();
    // CppSQLite3DB's destructor closes the connection.
}

StatementCache* ProgramDatabase::getStatementCache(sqlite3* connection) {
    std::lock_guard<std::mutex> guard(statementCachesMutex_);
    std::unique_ptr<StatementCache>& slot = statementCaches_[connection];
    if (!slot) slot = std::make_unique<StatementCache>(connection, StatementCache::kCapacity);
    return slot.get();
}

void ProgramDatabase::destroyStatementCaches() {
    std::lock_guard<std::mutex> guard(statementCachesMutex_);
    // release passes ownership to destroyStatementCache, so the clear below finds only null
    // pointers and frees nothing twice.
    for (auto& entry : statementCaches_) destroyStatementCache(entry.second.release());
    statementCaches_.clear();
}

void ProgramDatabase::close() {
    checkpointer.close();
    // Comes before closing the connection, because SQLite does not fully close one that still has
    // unfinalised statements.
    destroyStatementCaches();
    db.close();
}

ProgramDatabase& programDatabase() {
    static ProgramDatabase instance;
    return instance;
}
