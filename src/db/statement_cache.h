#pragma once
// Per-connection cache of prepared statements, least recently used evicted.
//
// Keys are whole SQL texts compared byte for byte, so callers keep each statement's text fixed and
// pass every value as a bound parameter. A statement returned by prepare() is the most recently
// used one and is evicted only after `capacity` other texts have been prepared, so one operation
// may hold the few statements it needs at once. Callers hold the data-access lock of the
// connection while they use a cached statement and reset it (never finalise it) before releasing
// the lock. The cache's own mutex only guards its index and list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class StatementCache {
public:
    static constexpr std::size_t kCapacity = 100;

    explicit StatementCache(sqlite3* connection, std::size_t capacity = kCapacity);
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    // Finalises every cached statement.
    ~StatementCache();

    // The cached statement of the text, prepared on first use; null when SQLite cannot prepare it
    // (the cache is then unchanged and the connection's error text tells why).
    sqlite3_stmt* prepare(const char* sql);

    sqlite3* connection() const { return connection_; }
    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }
    // Number of statements SQLite was asked to prepare (hits do not count).
    std::uint64_t prepareCount() const;

private:
    struct Node {
        std::string sql;
        sqlite3_stmt* stmt;
    };
    using Recency = std::list<Node>;  // most recently used first
    // Looked up by the caller's text as it stands, without building a key string for each use.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    sqlite3* const connection_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    Recency recency_;                                          // guarded by mutex_
    std::unordered_map<std::string, Recency::iterator, TextHash, std::equal_to<>> index_;  // guarded by mutex_
    std::uint64_t prepares_ = 0;                               // guarded by mutex_
};

// Finalises every statement of the cache in recency order and frees it; used at process exit and
// before a connection is closed.
void destroyStatementCache(StatementCache* cache);
