#pragma once
// Text cuts of the worker (a fixed field never ends inside a character) and its short texts.

#include <cstddef>

#include "shared/records/qk_trade_records.h"  // orderOffsetText, the offset as the logs name it

// Copies at most capacity-1 bytes of UTF-8 text, cut before a character that would not fit whole;
// always terminated (nothing for a capacity of 0).
void copyUtf8Cut(char* field, std::size_t capacity, const char* text) noexcept;
// The same for text in the active code page (GBK: a lead byte above 0x80 starts a two-byte
// character).
void copyGbkCut(char* field, std::size_t capacity, const char* text) noexcept;
// True when both texts exist and, without their leading and trailing spaces, are non-empty and equal.
bool sameTrimmedText(const char* a, const char* b) noexcept;
