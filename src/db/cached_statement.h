#pragma once
// One use of a cached prepared statement, for data-access operations.
//
// Protocol: take the data-access lock first, then build a CachedStatement with the operation's
// fixed SQL text ("?" parameters only), bind, step, read; the statement is reset (never finalised)
// when the object goes out of scope, which is before the lock guard declared ahead of it is
// released:
//
//     std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
//     CachedStatement st(pdb, "UPDATE t SET a = ? WHERE id = ?");
//     if (!st) return reportDbFailure("updateA", st.errorText()), 0;   // logged style
//     st.bind(1, value).bind(2, id);
//     if (st.step() != SQLITE_DONE) ...
//
// Raised-style operations call the *OrThrow members, which throw CppSQLite3Exception with SQLite's
// code and the connection's error text (or 1000 "Database not open").

#include "db/program_database.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

class CachedStatement {
public:
    // Prepares through the connection's cache; ok() is false when the database is not open or
    // SQLite cannot prepare the text.
    CachedStatement(ProgramDatabase& pdb, const char* sql) noexcept;
    // Raised style: throws when the statement cannot be had.
    static CachedStatement prepareOrThrow(ProgramDatabase& pdb, const char* sql);

    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    CachedStatement& operator=(CachedStatement&&) = delete;
    ~CachedStatement();  // resets the statement (and unbinds it after bindInPlace)

    bool ok() const { return stmt_ != nullptr; }
    explicit operator bool() const { return ok(); }
    // Reported style: false when the statement could not be had, the error reported as
    // `operation`'s (with the account where given).
    bool okOrReport(const char* operation, const char* account = nullptr) const;
    sqlite3_stmt* get() const { return stmt_; }

    // The connection's current error text ("Database not open" while closed), never null.
    const char* errorText() const;
    int errorCode() const;
    [[noreturn]] void throwError() const;

    // Parameters by 1-based position. Texts are bound as UTF-8 with their byte length and copied.
    CachedStatement& bind(int position, std::string_view text);
    CachedStatement& bind(int position, const char* text);  // null binds NULL
    CachedStatement& bind(int position, const std::string& text) { return bind(position, std::string_view(text)); }
    // The same without the copy, for a write made many thousand times a second: the text must stay
    // as it is until this object ends, which resets the statement and unbinds all its parameters,
    // so that no binding outlives the text.
    CachedStatement& bindInPlace(int position, std::string_view text);
    CachedStatement& bind(int position, std::int64_t value);
    CachedStatement& bind(int position, int value) { return bind(position, static_cast<std::int64_t>(value)); }
    CachedStatement& bind(int position, double value);
    CachedStatement& bindNull(int position);

    // One step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Raised style: true on a row, false when done, throws on an error.
    bool stepRowOrThrow();
    // Raised style: steps a write to its end; returns the rows it changed.
    int execOrThrow();
    // Reported style: one step of a write, which ends it; false when it failed, the error reported as
    // `operation`'s (with the account where given).
    bool execOrReport(const char* operation, const char* account = nullptr);
    void reset();

    // Columns of the current row (0-based); NULL reads as "" / 0.
    int columnCount() const;
    bool isNull(int column) const;
    const char* text(int column) const;
    std::int64_t int64(int column) const;
    int int32(int column) const;
    double real(int column) const;

private:
    CachedStatement() = default;

    ProgramDatabase* pdb_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool unbindAtEnd_ = false;
};
