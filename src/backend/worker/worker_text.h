#pragma once
// Text cuts of the worker (a fixed field never ends inside a character) and its short texts.

#include <cstddef>

// Copies at most capacity-1 bytes of UTF-8 text, cut before a character that would not fit whole;
// always terminated (nothing for a capacity of 0).
void copyUtf8Cut(char* field, std::size_t capacity, const char* text) noexcept;
// The same for text in the active code page (GBK: a lead byte above 0x80 starts a two-byte
// character).
void copyGbkCut(char* field, std::size_t capacity, const char* text) noexcept;
// The offset of an order or trade as the logs name it: "开", "平", "平今", "平昨", else "未知".
const char* orderOffsetText(int offset) noexcept;
// True when both texts exist and, without their leading and trailing spaces, are non-empty and equal.
bool sameTrimmedText(const char* a, const char* b) noexcept;
