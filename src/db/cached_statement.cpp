/*
 * Runs one SQL operation on a statement obtained from the connection's statement cache. Whether
 * the statement could be had is held in stmt_ alone: a null pointer makes step() answer
 * SQLITE_MISUSE, columnCount() answer 0, and reset() and the destructor do nothing. Errors are not
 * stored here but read back from the connection, so they have to be fetched before another call on
 * that connection replaces them. The raising and reporting members both build on step() and
 * errorText().
 */
#include "db/cached_statement.h"

#include "db/db_error_report.h"

#include <sqlite3.h>

#include <utility>

CachedStatement::CachedStatement(ProgramDatabase& pdb, const char* sql) noexcept : pdb_(&pdb) {
    if (!pdb.db.isOpen()) return;
    try {
        stmt_ = pdb.statementCache()->prepare(sql);
    } catch (...) {  // allocation failure while caching
        stmt_ = nullptr;
    }
}

CachedStatement CachedStatement::prepareOrThrow(ProgramDatabase& pdb, const char* sql) {
    CachedStatement st(pdb, sql);
    if (!st) st.throwError();
    return st;
}

// The source gives up its pointer, so just one object resets the statement; the duty to unbind
// moves along with it.
CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : pdb_(other.pdb_), stmt_(std::exchange(other.stmt_, nullptr)),
      unbindAtEnd_(std::exchange(other.unbindAtEnd_, false)) {}

CachedStatement::~CachedStatement() {
    if (!stmt_) return;
    // sqlite3_reset leaves bindings in place, so copied values stay on the cached statement until
    // they are bound again or cleared. Bindings made in place point into the caller's text and
    // have to be cleared here.
    sqlite3_reset(stmt_);
    if (unbindAtEnd_) sqlite3_clear_bindings(stmt_);
}

const char* CachedStatement::errorText() const {
    if (!pdb_ || !pdb_->db.isOpen()) return "Database not open";
    const char* text = sqlite3_errmsg(pdb_->db.handle());
    return text ? text : "";
}

int CachedStatement::errorCode() const {
    if (!pdb_ || !pdb_->db.isOpen()) return CPPSQLITE_ERROR;
    return sqlite3_errcode(pdb_->db.handle());
}

void CachedStatement::throwError() const {
    int code = errorCode();
    // The connection may hold a success code although the operation failed, as when step() had no
    // statement and never reached SQLite. Such a code becomes SQLITE_ERROR, so the exception does
    // not carry a success code.
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) code = SQLITE_ERROR;
    throw CppSQLite3Exception(code, errorText());
}

CachedStatement& CachedStatement::bind(int position, std::string_view text) {
    sqlite3_bind_text(stmt_, position, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

CachedStatement& CachedStatement::bindInPlace(int position, std::string_view text) {
    unbindAtEnd_ = true;
    sqlite3_bind_text(stmt_, position, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
}

CachedStatement& CachedStatement::bind(int position, const char* text) {
    if (!text) return bindNull(position);
    return bind(position, std::string_view(text));
}

CachedStatement& CachedStatement::bind(int position, std::int64_t value) {
    sqlite3_bind_int64(stmt_, position, value);
    return *this;
}

CachedStatement& CachedStatement::bind(int position, double value) {
    sqlite3_bind_double(stmt_, position, value);
    return *this;
}

CachedStatement& CachedStatement::bindNull(int position) {
    sqlite3_bind_null(stmt_, position);
    return *this;
}

int CachedStatement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

bool CachedStatement::stepRowOrThrow() {
    int rc = step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwError();
}

int CachedStatement::execOrThrow() {
    int rc = step();
    while (rc == SQLITE_ROW) rc = step();
    if (rc != SQLITE_DONE) throwError();
    // The count belongs to the connection, not to this statement, so it is read before another
    // write can run. An UPDATE that matches no row gives 0.
    return sqlite3_changes(pdb_->db.handle());
}

bool CachedStatement::okOrReport(const char* operation, const char* account) const {
    if (ok()) return true;
    reportDbError(operation, errorText(), account);
    return false;
}

bool CachedStatement::execOrReport(const char* operation, const char* account) {
    // SQLITE_ROW counts as failure too, so this suits statements that return no rows.
    if (step() == SQLITE_DONE) return true;
    reportDbError(operation, errorText(), account);
    return false;
}

void CachedStatement::reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

int CachedStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

bool CachedStatement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

const char* CachedStatement::text(int column) const {
    // SQLite owns the text; the pointer holds until the next step or reset, so copy what must last
    // longer.
    const unsigned char* value = sqlite3_column_text(stmt_, column);
    return value ? reinterpret_cast<const char*>(value) : "";
}

std::int64_t CachedStatement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

int CachedStatement::int32(int column) const { return sqlite3_column_int(stmt_, column); }

double CachedStatement::real(int column) const { return sqlite3_column_double(stmt_, column); }
