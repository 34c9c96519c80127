#pragma once
// Thin object layer over the SQLite C interface used for the program database.
//
// The objects are not thread-safe: callers serialise every use of one connection with the
// data-access lock of ProgramDatabase (db/program_database.h). Errors are thrown as
// CppSQLite3Exception (SQLite's code and text, or 1000 for the layer's own errors); destructors
// never let an error escape.

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// Result code of errors raised by the layer itself ("CPPSQLITE_ERROR").
inline constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
public:
    // `detail` may be null. When `freeDetail` is set the detail was allocated by SQLite (an error
    // text of sqlite3_exec) and the exception releases it.
    CppSQLite3Exception(int errorCode, const char* detail, bool freeDetail = false);
    CppSQLite3Exception(const CppSQLite3Exception& other);
    CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
    virtual ~CppSQLite3Exception();

    int errorCode() const { return errorCode_; }
    // "<code name>[<code>]: <detail>", never null.
    const char* errorMessage() const { return message_ ? message_ : ""; }

    static const char* errorCodeAsString(int errorCode);

private:
    int errorCode_;
    char* message_;  // allocated with SQLite's allocator
};

class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement = true);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other);
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool eof() const { return eof_; }
    int numFields() const { return columnCount_; }
    // Name of a column of the result, by index (checked like fieldDataType).
    const char* fieldName(int index) const;
    // Index of the first column whose name equals `name` byte for byte; throws when absent.
    int fieldIndex(const char* name) const;
    // SQLite's fundamental type of the column in the current row: 1 integer, 2 float, 3 text,
    // 4 blob, 5 null.
    int fieldDataType(int index) const;
    bool fieldIsNull(int index) const { return fieldDataType(index) == 5; }

    int getIntField(int index, int nullValue = 0) const;
    int64_t getInt64Field(int index, int64_t nullValue = 0) const;
    double getFloatField(int index, double nullValue = 0.0) const;
    // The text stays valid until the next step or the finalisation.
    const char* getStringField(int index, const char* nullValue = "") const;

    int getIntField(const char* name) const;
    int64_t getInt64Field(const char* name) const;
    double getFloatField(const char* name) const;
    const char* getStringField(const char* name) const;

    void nextRow();
    void finalize();

    sqlite3_stmt* statement() const { return stmt_; }

private:
    void checkStatement() const;
    void checkIndex(int index) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool eof_ = true;
    int columnCount_ = 0;
    bool ownsStatement_ = false;
};

class CppSQLite3Statement {
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other);
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    // The prepared statement, driven through SQLite's own interface (bind, step, column, reset).
    sqlite3_stmt* handle() const { return stmt_; }
    void finalize();

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class CppSQLite3DB {
public:
    static constexpr int kDefaultBusyTimeoutMs = 60000;

    CppSQLite3DB() = default;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens the file read-write, creating it when missing, then applies the busy timeout.
    void open(const char* path);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs every statement of the text; returns the rows changed by the last one.
    int execDML(const char* sql);
    // Prepares the first statement of the text and steps it once.
    CppSQLite3Query execQuery(const char* sql);
    // Column 0 of the first row as an integer (0 for NULL).
    int execScalar(const char* sql);
    CppSQLite3Statement compileStatement(const char* sql);

    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return busyTimeoutMs_; }

    sqlite3* handle() const { return db_; }

private:
    void checkOpen() const;
    sqlite3_stmt* compile(const char* sql);

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
};
