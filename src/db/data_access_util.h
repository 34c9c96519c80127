#pragma once
// Small helpers shared by the data-access operations: reading a result row by position, copying
// texts into fixed fields, converting between the system code page and the database's UTF-8, and the
// current time the operations stamp into rows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;
class CachedStatement;

namespace dbutil {

// Read access to the current row of a prepared statement (a cached statement or a query's own).
// NULL texts read as "" and NULL numbers as 0.
class Row {
public:
    explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}
    int columnCount() const;
    bool isNull(int column) const;
    const char* text(int column) const;
    int64_t int64(int column) const;
    int32_t int32(int column) const;
    double real(int column) const;
    // Integer time held in 32 bits: read through the column's floating value, truncated toward zero.
    int32_t timeThroughReal(int column) const;
    // The column's text read as a decimal number (strtod); NULL as 0.
    double textAsReal(int column) const;
    // Index of the first column of that exact name, -1 when absent.
    int columnIndex(const char* name) const;
    sqlite3_stmt* statement() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

// Copies at most capacity-1 bytes and terminates. A GBK copy never ends inside a double-byte
// character, a UTF-8 copy never inside a sequence; copyText tells the two apart by the text itself
// (characterCutLength).
void copyText(char* dst, std::size_t capacity, const char* src);
void copyGbk(char* dst, std::size_t capacity, const char* src);
void copyUtf8(char* dst, std::size_t capacity, const char* src);
template <std::size_t N> void copyText(char (&dst)[N], const char* src) { copyText(dst, N, src); }
template <std::size_t N> void copyGbk(char (&dst)[N], const char* src) { copyGbk(dst, N, src); }
template <std::size_t N> void copyUtf8(char (&dst)[N], const char* src) { copyUtf8(dst, N, src); }

// The text of a fixed field in place (stops at the field's end even without a terminator).
template <std::size_t N> std::string_view fieldView(const char (&src)[N]) {
    std::size_t n = 0;
    while (n < N && src[n] != '\0') ++n;
    return std::string_view(src, n);
}
// The same text as an owned string.
template <std::size_t N> std::string field(const char (&src)[N]) { return std::string(fieldView(src)); }

// System code page <-> UTF-8, as owned strings.
std::string toUtf8(const char* gbk);
std::string toUtf8(const std::string& gbk);
std::string fromUtf8(const char* utf8);

// A copy without leading and trailing spaces, tabs, carriage returns and line feeds.
std::string trimmed(const char* text);

// Binds the text trimmed as above, or NULL when nothing remains.
void bindTrimmedOrNull(CachedStatement& st, int position, const char* text);

// "Now" of the rows: the wall clock in epoch seconds.
int32_t nowSeconds32();

}  // namespace dbutil
