#include "core/text_util.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kReplaceBufferBytes = 4096;
constexpr std::size_t kUrlEncodeBufferBytes = 8192;
constexpr std::size_t kUrlDecodeBufferBytes = 4096;

bool isSpaceByte(char c) noexcept { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isBlank4(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isDelimiter(char c, const char* delimiters) noexcept { return c != '\0' && std::strchr(delimiters, c) != nullptr; }

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

char* trimInPlace(char* text) {
    if (text == nullptr) return nullptr;
    std::size_t n = std::strlen(text);
    while (n > 0 && isSpaceByte(text[n - 1])) text[--n] = '\0';
    std::size_t start = 0;
    while (start < n && isSpaceByte(text[start])) ++start;
    if (start > 0) std::memmove(text, text + start, n - start + 1);
    return text;
}

const char* trimCopy(const char* text) {
    if (text == nullptr) return nullptr;
    static const char kEmpty[] = "";
    while (isBlank4(*text)) ++text;
    if (*text == '\0') return kEmpty;
    std::size_t n = std::strlen(text);
    while (n > 0 && isBlank4(text[n - 1])) --n;
    thread_local std::string buffer;
    buffer.reserve(n + 2);
    buffer.assign(text, n);
    return buffer.c_str();
}

char** splitString(const char* text, const char* delimiters, int* count) {
    if (count != nullptr) *count = 0;
    if (text == nullptr || delimiters == nullptr || count == nullptr || *text == '\0') return nullptr;

    std::size_t fields = 0, bytes = 0;
    for (const char* p = text; *p != '\0';) {
        while (isDelimiter(*p, delimiters)) ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && !isDelimiter(*p, delimiters)) ++p;
        ++fields;
        bytes += static_cast<std::size_t>(p - start) + 1;
    }
    if (fields == 0) return nullptr;

    char** array = static_cast<char**>(std::malloc(fields * sizeof(char*)));
    char* block = static_cast<char*>(std::malloc(bytes));
    if (array == nullptr || block == nullptr) {
        std::free(array);
        std::free(block);
        return nullptr;
    }
    std::size_t index = 0;
    char* out = block;
    for (const char* p = text; *p != '\0';) {
        while (isDelimiter(*p, delimiters)) ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && !isDelimiter(*p, delimiters)) ++p;
        const std::size_t len = static_cast<std::size_t>(p - start);
        std::memcpy(out, start, len);
        out[len] = '\0';
        array[index++] = out;
        out += len + 1;
    }
    *count = static_cast<int>(fields);
    return array;
}

void freeSplitString(char** fields) {
    if (fields == nullptr) return;
    std::free(fields[0]);  // the first field starts the block of all field bytes
    std::free(fields);
}

const char* replaceAll(const char* text, const char* pattern, const char* replacement) {
    if (text == nullptr || pattern == nullptr || replacement == nullptr || *pattern == '\0') return nullptr;
    const std::size_t n = std::strlen(text);
    const std::size_t p = std::strlen(pattern);
    const std::size_t r = std::strlen(replacement);
    std::size_t longest = n;
    if (p < r) longest = (n % p) + r * (n / p);
    if (n >= kReplaceBufferBytes || longest >= kReplaceBufferBytes) return nullptr;

    thread_local std::string buffer;
    buffer.clear();
    buffer.reserve(kReplaceBufferBytes);
    for (std::size_t i = 0; i < n;) {
        if (std::strncmp(text + i, pattern, p) == 0) {
            buffer.append(replacement, r);
            i += p;
        } else {
            buffer.push_back(text[i++]);
        }
    }
    return buffer.c_str();
}

const char* urlEncode(const char* text) {
    if (text == nullptr) return nullptr;
    static const char kHex[] = "0123456789ABCDEF";
    thread_local std::string buffer;
    buffer.clear();
    for (const char* s = text; *s != '\0'; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            buffer.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            buffer.push_back('+');
        } else {
            buffer.push_back('%');
            buffer.push_back(kHex[c >> 4]);
            buffer.push_back(kHex[c & 15]);
        }
        if (buffer.size() > kUrlEncodeBufferBytes - 1) return nullptr;
    }
    return buffer.c_str();
}

const char* urlDecode(const char* text) {
    if (text == nullptr) return nullptr;
    thread_local std::string buffer;
    buffer.clear();
    for (const char* s = text; *s != '\0'; ++s) {
        if (*s == '+') {
            buffer.push_back(' ');
        } else if (*s == '%') {
            if (s[1] == '\0' || s[2] == '\0') return nullptr;
            const int hi = hexValue(s[1]);
            const int lo = hexValue(s[2]);
            if (hi < 0 || lo < 0) return nullptr;  // not an escape: refuse rather than guess a byte
            buffer.push_back(static_cast<char>(hi * 16 + lo));
            s += 2;
        } else {
            buffer.push_back(*s);
        }
        if (buffer.size() > kUrlDecodeBufferBytes - 1) return nullptr;
    }
    return buffer.c_str();
}

bool lessGbkNoCase(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    // One character: a GBK double-byte pair as its 16-bit value, else one byte with ASCII case folded.
    auto take = [](const unsigned char*& p) -> unsigned {
        if (p[0] >= 0x81 && p[1] >= 0x40 && p[1] != 0x7F) {
            const unsigned value = (static_cast<unsigned>(p[0]) << 8) | p[1];
            p += 2;
            return value;
        }
        unsigned c = *p++;
        if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        return c;
    };
    while (*x != '\0' && *y != '\0') {
        const unsigned cx = take(x);
        const unsigned cy = take(y);
        if (cx != cy) return cx < cy;
    }
    return *x == '\0' && *y != '\0';
}

namespace {

// Length of the UTF-8 sequence that starts with the byte c (1 for ASCII), 0 for a byte that starts none.
std::size_t utf8SequenceLength(unsigned char c) noexcept {
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// Whether the bytes are well-formed UTF-8; a sequence that the end of the window cuts counts as
// well-formed (the caller looks at a window of a longer text).
bool isUtf8Window(const unsigned char* text, std::size_t length) noexcept {
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = utf8SequenceLength(text[i]);
        if (n == 0) return false;
        for (std::size_t k = 1; k < n && i + k < length; ++k)
            if ((text[i + k] & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

std::size_t characterCutLength(const char* text, std::size_t length, std::size_t limit) noexcept {
    if (text == nullptr) return 0;
    if (length <= limit) return length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const bool utf8 = isUtf8Window(bytes, length);
    std::size_t n = 0;
    while (n < length) {
        std::size_t step = 1;
        if (utf8) step = utf8SequenceLength(bytes[n]);
        else if (bytes[n] >= 0x81 && bytes[n] <= 0xFE && n + 1 < length) step = 2;
        if (n + step > limit) break;
        n += step;
    }
    return n;
}

std::size_t copyCutMarked(char* out, std::size_t capacity, const char* text, std::size_t length, bool gbk) noexcept {
    if (out == nullptr) return 0;
    if (text == nullptr) length = 0;
    if (length <= capacity) {
        if (length > 0) std::memmove(out, text, length);
        out[length] = '\0';
        return length;
    }
    const char* mark = gbk ? "\xA1\xAD" : "\xE2\x80\xA6";  // "…"
    const std::size_t markBytes = gbk ? 2 : 3;
    if (capacity < markBytes) {
        out[0] = '\0';
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t limit = capacity - markBytes;
    std::size_t n = 0;
    while (n < length) {
        std::size_t step = 1;
        if (gbk) {
            if (bytes[n] >= 0x81 && bytes[n] <= 0xFE) step = 2;
        } else if (const std::size_t s = utf8SequenceLength(bytes[n]); s > 1) {
            step = s;
        }
        if (n + step > limit) break;
        n += step;
    }
    std::memmove(out, text, n);
    std::memcpy(out + n, mark, markBytes);
    out[n + markBytes] = '\0';
    return n + markBytes;
}

std::string cutMarked(std::string_view text, std::size_t capacity, bool gbk) {
    if (text.size() <= capacity) return std::string(text);
    std::string out(capacity, '\0');
    out.resize(copyCutMarked(out.data(), capacity, text.data(), text.size(), gbk));
    return out;
}
