#pragma once
// Conversions between the system code page (GBK), UTF-8 and UTF-16 that return a buffer of the
// calling thread: each of acpToUtf8, utf8ToAcp and wideToUtf8 has its own ring of 16 buffers of
// 8,192 bytes, so a result stays valid for 15 further calls of the same function on the same thread.
// A text cut by the buffer is cut on a character boundary; a failure gives the empty text.
// For owned strings use platform/os/code_page.h.

#include <string>

inline constexpr int kConversionRingSize = 16;
inline constexpr int kConversionBufferBytes = 8192;

const char* acpToUtf8(const char* text);        // null for null
const char* utf8ToAcp(const char* text);        // null for null
const char* wideToUtf8(const char16_t* text);   // null for null
std::u16string utf8ToCString(std::string utf8);
std::string utf8ToAcpString(std::string utf8);
