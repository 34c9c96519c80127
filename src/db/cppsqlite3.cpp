/*
 * Wraps a SQLite connection, its result sets and its prepared statements in owning objects that
 * turn SQLite error codes into exceptions. The connection compiles SQL text, and the resulting
 * statement passes either into a query, already stepped once, or into a statement object. Both
 * hold the raw connection pointer for their error texts, so the connection has to outlive them.
 * Finalising clears the pointer before it throws, which lets the destructors call it again without
 * harm.
 */
#include "db/cppsqlite3.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace {

// Indexed by the result code itself, so the order must follow SQLite's numbering from 0 to
// SQLITE_RANGE: entry 5 is SQLITE_BUSY, entry 19 SQLITE_CONSTRAINT.
const char* const kPrimaryCodeNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
    "SQLITE_RANGE",
};

// The "%s" format keeps percent signs in the text literal. The copy comes from SQLite's allocator
// and must go back through sqlite3_free.
char* duplicate(const char* text) { return text ? sqlite3_mprintf("%s", text) : nullptr; }

}  // namespace

// ---- CppSQLite3Exception --------------------------------------------------------------------

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char* detail, bool freeDetail)
    : errorCode_(errorCode) {
    // Code 5 with the detail "database is locked" gives "SQLITE_BUSY[5]: database is locked"; a
    // null detail leaves nothing after the colon.
    message_ = sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(errorCode), errorCode,
                               detail ? detail : "");
    // Freed only now, since the formatting above still had to read it.
    if (freeDetail && detail) sqlite3_free(const_cast<char*>(detail));
}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : errorCode_(other.errorCode_), message_(duplicate(other.message_)) {}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) {
    if (this != &other) {
        // The copy is made before the old message is released.
        char* copy = duplicate(other.message_);
        sqlite3_free(message_);
        message_ = copy;
        errorCode_ = other.errorCode_;
    }
    return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(message_); }

const char* CppSQLite3Exception::errorCodeAsString(int errorCode) {
    // Codes above the table, extended ones such as 2067 included, fall to the switch and mostly
    // end as UNKNOWN_ERROR; the message still shows their number.
    if (errorCode >= 0 && errorCode <= SQLITE_RANGE) return kPrimaryCodeNames[errorCode];
    switch (errorCode) {
        case SQLITE_ROW: return "SQLITE_ROW";
        case SQLITE_DONE: return "SQLITE_DONE";
        case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
        default: return "UNKNOWN_ERROR";
    }
}

// ---- CppSQLite3Query ------------------------------------------------------------------------

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement)
    : db_(db), stmt_(stmt), eof_(eof), columnCount_(stmt ? sqlite3_column_count(stmt) : 0),
      ownsStatement_(ownsStatement) {}

// The source is left without a statement: its destructor has nothing to finalise, and its field
// calls throw.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), eof_(other.eof_),
      columnCount_(other.columnCount_), ownsStatement_(other.ownsStatement_) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) {
    if (this != &other) {
        try {
            // The statement held so far is released first. A failure there is dropped, because
            // finalize() has already cleared the pointer and the assignment can go on.
            finalize();
        } catch (...) {
        }
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        eof_ = other.eof_;
        columnCount_ = other.columnCount_;
        ownsStatement_ = other.ownsStatement_;
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
    // An exception leaving a destructor would end the program, so a caller who wants to see the
    // error calls finalize() directly.
    try {
        finalize();
    } catch (...) {
    }
}

void CppSQLite3Query::checkStatement() const {
    if (!stmt_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Query::checkIndex(int index) const {
    checkStatement();
    // With three columns, indexes 0 to 2 pass and 3 throws.
    if (index < 0 || index > columnCount_ - 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
}

const char* CppSQLite3Query::fieldName(int index) const {
    checkIndex(index);
    return sqlite3_column_name(stmt_, index);
}

int CppSQLite3Query::fieldIndex(const char* name) const {
    checkStatement();
    if (name) {
        // The comparison is case-sensitive, and where two columns share a name the leftmost wins.
        for (int i = 0; i < columnCount_; ++i) {
            const char* column = sqlite3_column_name(stmt_, i);
            if (column && std::strcmp(column, name) == 0) return i;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

int CppSQLite3Query::fieldDataType(int index) const {
    checkIndex(index);
    return sqlite3_column_type(stmt_, index);
}

int CppSQLite3Query::getIntField(int index, int nullValue) const {
    // fieldDataType also checks the index. The type is asked for before the value, because reading
    // a value may convert the column and leave its type undefined.
    return fieldDataType(index) == SQLITE_NULL ? nullValue : sqlite3_column_int(stmt_, index);
}

int64_t CppSQLite3Query::getInt64Field(int index, int64_t nullValue) const {
    return fieldDataType(index) == SQLITE_NULL ? nullValue : sqlite3_column_int64(stmt_, index);
}

double CppSQLite3Query::getFloatField(int index, double nullValue) const {
    return fieldDataType(index) == SQLITE_NULL ? nullValue : sqlite3_column_double(stmt_, index);
}

// A NULL column returns nullValue itself, which may be a null pointer. Other text belongs to
// SQLite and holds only until the next row or the finalising of the statement.
const char* CppSQLite3Query::getStringField(int index, const char* nullValue) const {
    if (fieldDataType(index) == SQLITE_NULL) return nullValue;
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
}

// The getters by name turn NULL into 0 or "", so a caller who must tell NULL from zero uses the
// index form with its own nullValue.
int CppSQLite3Query::getIntField(const char* name) const { return getIntField(fieldIndex(name), 0); }

int64_t CppSQLite3Query::getInt64Field(const char* name) const {
    return getInt64Field(fieldIndex(name), 0);
}

double CppSQLite3Query::getFloatField(const char* name) const {
    return getFloatField(fieldIndex(name), 0.0);
}

const char* CppSQLite3Query::getStringField(const char* name) const {
    return getStringField(fieldIndex(name), "");
}

// The query already stands on its first row when execQuery returns it, so a loop reads the fields
// first, then calls this until eof() is true.
void CppSQLite3Query::nextRow() {
    checkStatement();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        eof_ = true;
    } else if (rc != SQLITE_ROW) {
        // A borrowed statement (a cached one) is left to its owner, who resets it.
        if (ownsStatement_) rc = sqlite3_finalize(stmt_);
        // Cleared so that the destructor does not finalise a second time; later field calls throw
        // instead of reading a failed statement.
        stmt_ = nullptr;
        throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    }
}

void CppSQLite3Query::finalize() {
    if (stmt_ && ownsStatement_) {
        int rc = sqlite3_finalize(stmt_);
        // Cleared before the throw: sqlite3_finalize frees the statement even when it returns the
        // error of the last step.
        stmt_ = nullptr;
        if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    }
}

// ---- CppSQLite3Statement --------------------------------------------------------------------

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) {
    if (this != &other) {
        try {
            finalize();
        } catch (...) {
        }
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
    try {
        finalize();
    } catch (...) {
    }
}

void CppSQLite3Statement::finalize() {
    if (stmt_) {
        int rc = sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    }
}

// ---- CppSQLite3DB ---------------------------------------------------------------------------

CppSQLite3DB::~CppSQLite3DB() {
    try {
        close();
    } catch (...) {
    }
}

void CppSQLite3DB::open(const char* path) {
    // If the old connection cannot be closed, this throws and that connection stays in place.
    close();  // a second open replaces the connection
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it must be closed.
        // The exception copies the error text first, since closing frees it.
        CppSQLite3Exception error(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw error;
    }
    db_ = db;
    // The timeout belongs to the connection, so each new one needs it set again.
    setBusyTimeout(busyTimeoutMs_);
}

void CppSQLite3DB::close() {
    if (db_) {
        // sqlite3_close refuses while prepared statements are still unfinalised, cached ones
        // included. db_ is then kept, so the close can be repeated once they are gone.
        if (sqlite3_close(db_) != SQLITE_OK)
            throw CppSQLite3Exception(CPPSQLITE_ERROR, "Unable to close database");
        db_ = nullptr;
    }
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
    // Remembered even while closed, for open() to apply.
    busyTimeoutMs_ = milliseconds;
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

void CppSQLite3DB::checkOpen() const {
    if (!db_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

int CppSQLite3DB::execDML(const char* sql) {
    checkOpen();
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    // sqlite3_exec allocates the error text; passing true makes the exception free it after
    // copying.
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, error, true);
    // Counts the rows of the latest INSERT, UPDATE or DELETE only. A statement such as CREATE
    // TABLE leaves the number from an earlier write standing.
    return sqlite3_changes(db_);
}

sqlite3_stmt* CppSQLite3DB::compile(const char* sql) {
    checkOpen();
    sqlite3_stmt* stmt = nullptr;
    // Reads up to the terminating null but compiles just the first statement; text after it is
    // ignored.
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    return stmt;
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
    sqlite3_stmt* stmt = compile(sql);
    // The first step runs here, so an empty result comes back as a query at eof, not as an error.
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt, true);
    if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt, false);
    // Finalising releases the statement and returns the code of the failed step.
    rc = sqlite3_finalize(stmt);
    throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}

int CppSQLite3DB::execScalar(const char* sql) {
    CppSQLite3Query query = execQuery(sql);
    // No row at all throws, whereas a NULL value gives 0: SELECT MAX(id) on an empty table returns
    // one NULL row, hence 0. Rows after the first are not read.
    if (query.eof() || query.numFields() < 1)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
    int value = query.getIntField(0, 0);
    query.finalize();
    return value;
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql) {
    return CppSQLite3Statement(db_, compile(sql));
}
