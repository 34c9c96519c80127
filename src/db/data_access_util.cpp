/*
 * Reads columns of a stepped SQLite row so that NULL never reaches the caller, and moves text
 * between SQL, fixed char fields and the system code page. Row only borrows the statement, so its
 * results follow whatever row the statement currently stands on. The value readers ask isNull
 * first and the text binder goes through trimmed, which gives a missing value one meaning on each
 * path.
 */
#include "db/data_access_util.h"

#include "core/china_time.h"
#include "core/text_util.h"
#include "db/cached_statement.h"
#include "shared/records/wire_records.h"

#include "platform/os/code_page.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace dbutil {

int Row::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

bool Row::isNull(int column) const {
    // A column past the end counts as NULL, as does every column from 0 up of a null statement,
    // whose columnCount is 0. The readers then return 0 or "" without calling SQLite.
    return column >= columnCount() || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

const char* Row::text(int column) const {
    if (isNull(column)) return "";
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    return t ? reinterpret_cast<const char*>(t) : "";
}

int64_t Row::int64(int column) const { return isNull(column) ? 0 : sqlite3_column_int64(stmt_, column); }

int32_t Row::int32(int column) const { return isNull(column) ? 0 : sqlite3_column_int(stmt_, column); }

double Row::real(int column) const { return isNull(column) ? 0.0 : sqlite3_column_double(stmt_, column); }

int32_t Row::timeThroughReal(int column) const { return static_cast<int32_t>(real(column)); }

double Row::textAsReal(int column) const {
    if (isNull(column)) return 0.0;
    return std::strtod(text(column), nullptr);
}

int Row::columnIndex(const char* name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(stmt_, i);
        if (c != nullptr && std::strcmp(c, name) == 0) return i;
    }
    return -1;
}

void copyText(char* dst, std::size_t capacity, const char* src) { copyFixedText(dst, capacity, src); }

void copyGbk(char* dst, std::size_t capacity, const char* src) {
    if (capacity == 0) return;
    std::size_t n = 0;
    if (src != nullptr) {
        while (src[n] != '\0') {
            // A lead byte directly before the terminator counts as one byte, so the scan cannot
            // jump over the end. With capacity 4 and one ASCII letter followed by two double-byte
            // characters, n goes 1, 3 and stops, since 5 exceeds 3.
            const std::size_t step = (static_cast<unsigned char>(src[n]) >= 0x81 && src[n + 1] != '\0') ? 2 : 1;
            if (n + step > capacity - 1) break;
            n += step;
        }
        std::memcpy(dst, src, n);
    }
    std::memset(dst + n, 0, capacity - n);
}

void copyUtf8(char* dst, std::size_t capacity, const char* src) {
    if (capacity == 0) return;
    std::size_t n = src ? ::strnlen(src, capacity - 1) : 0;
    if (src != nullptr && src[n] != '\0') {
        // cut: step back over continuation bytes so that no sequence is split
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(dst, src ? src : "", n);
    std::memset(dst + n, 0, capacity - n);
}

std::string toUtf8(const char* gbk) { return platform::os::gbkToUtf8(gbk ? gbk : ""); }
std::string toUtf8(const std::string& gbk) { return platform::os::gbkToUtf8(gbk); }
std::string fromUtf8(const char* utf8) { return platform::os::utf8ToGbk(utf8 ? utf8 : ""); }

std::string trimmed(const char* text) {
    if (text == nullptr) return {};
    const char* ws = " \t\r\n";
    std::string s(text);
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    const std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

void bindTrimmedOrNull(CachedStatement& st, int position, const char* text) {
    const std::string t = trimmed(text);
    if (t.empty()) st.bindNull(position); else st.bind(position, t);
}

int32_t nowSeconds32() {
    LocalTimeOfDay now{};
    getLocalTimeOfDay(&now);
    return static_cast<int32_t>(now.seconds);
}

}  // namespace dbutil
