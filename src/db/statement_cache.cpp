/*
 * Keeps prepared SQLite statements in a list ordered by last use, with an index from SQL text to
 * list node, so a repeated text skips sqlite3_prepare_v2; list and index change together under the
 * mutex.
 */
#include "db/statement_cache.h"

#include <sqlite3.h>

StatementCache::StatementCache(sqlite3* connection, std::size_t capacity)
    : connection_(connection), capacity_(capacity) {}

StatementCache::~StatementCache() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (Node& node : recency_) sqlite3_finalize(node.stmt);
    recency_.clear();
    index_.clear();
}

sqlite3_stmt* StatementCache::prepare(const char* sql) {
    const std::string_view text(sql ? sql : "");
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = index_.find(text);
    if (found != index_.end()) {
        // splice relinks the node without moving it, so the iterator in the index and the
        // statement pointer stay valid.
        recency_.splice(recency_.begin(), recency_, found->second);
        return found->second->stmt;
    }
    std::string key(text);
    sqlite3_stmt* stmt = nullptr;
    ++prepares_;
    if (sqlite3_prepare_v2(connection_, key.c_str(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (index_.size() >= capacity_ && !recency_.empty()) {
        Node& oldest = recency_.back();
        sqlite3_finalize(oldest.stmt);
        // The index entry is erased before pop_back, because oldest refers to the node that
        // pop_back destroys.
        index_.erase(oldest.sql);
        recency_.pop_back();
    }
    recency_.push_front(Node{key, stmt});
    index_.emplace(std::move(key), recency_.begin());
    return stmt;
}

std::size_t StatementCache::size() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return index_.size();
}

std::uint64_t StatementCache::prepareCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return prepares_;
}

void destroyStatementCache(StatementCache* cache) { delete cache; }
