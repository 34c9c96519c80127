#pragma once
// Small byte-string helpers. Functions returning `const char*` give a buffer of the calling thread,
// valid until the same function is called again on that thread.

#include <cstddef>
#include <string>
#include <string_view>

// Trims isspace characters at both ends in place; returns `text` (null for null).
char* trimInPlace(char* text);
// A copy without leading and trailing space, tab, line feed and carriage return (null for null).
const char* trimCopy(const char* text);

// Splits `text` at any of the `delimiters` characters, skipping empty fields. Returns an array of
// `*count` field pointers (null and count 0 when there is no field); release it with freeSplitString.
char** splitString(const char* text, const char* delimiters, int* count);
void freeSplitString(char** fields);

// Every occurrence of `pattern` replaced; null for a null argument, an empty pattern or a result of
// 4,096 bytes or more.
const char* replaceAll(const char* text, const char* pattern, const char* replacement);

// URL encoding: letters, digits and "-._~" kept, space as "+", other bytes as %XX (upper case);
// null for null or a result over 8,191 characters.
const char* urlEncode(const char* text);
// The reverse; null for null, a "%" without two characters after it or a result over 4,095.
const char* urlDecode(const char* text);

// The longest prefix of the `length` bytes at `text` that is at most `limit` bytes and ends on a
// character boundary: a text that is well-formed UTF-8 is cut before a multi-byte sequence, any
// other text before a GBK double-byte character (lead byte 0x81..0xFE).
std::size_t characterCutLength(const char* text, std::size_t length, std::size_t limit) noexcept;

// Copies the `length` bytes at `text` into `out` (room for `capacity` bytes and the terminator). A
// text longer than `capacity` is cut at a character boundary (GBK double-byte characters when `gbk`,
// UTF-8 sequences otherwise) and ends with "…" in the same encoding, so a reader sees that it was
// cut. Returns the bytes written without the terminator.
std::size_t copyCutMarked(char* out, std::size_t capacity, const char* text, std::size_t length, bool gbk) noexcept;
// The same for an owned text: `text` itself when it fits in `capacity` bytes, else its marked cut.
std::string cutMarked(std::string_view text, std::size_t capacity, bool gbk);

// Name order of the system code page: GBK double-byte characters by their 16-bit value, ASCII letters
// without case. Null is taken as the empty text.
bool lessGbkNoCase(const char* a, const char* b);
