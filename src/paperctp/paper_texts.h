#pragma once
// Texts of the paper CTP: the code-page conversions between the GBK of CTP records and the UTF-8 of
// its store, the Base64 form of stored statements, and the Chinese display texts of CTP codes (GBK).

#include <string>
#include <string_view>

namespace paperCTP {

// Whole-text conversions. Invalid input (or a character GBK cannot hold) throws
// std::range_error("bad conversion").
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);
// The same, never throwing: invalid input is returned unchanged.
std::string gbkToUtf8OrSame(std::string_view gbk);
std::string utf8ToGbkOrSame(std::string_view utf8);

// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string base64Encode(const void* bytes, int length);
// Reads up to the first '=' or character outside the alphabet; the rest is ignored.
std::string base64Decode(std::string_view text);

// Display texts, GBK; "未知" for any other key. Keys are matched exactly.
const std::string& orderStatusText(char status);
const std::string& directionText(std::string_view direction);
const std::string& offsetFlagText(std::string_view offsetFlag);
const std::string& exchangeShortName(std::string_view exchangeId);

// A UTF-8 literal in GBK, converted once per distinct literal and kept (for refusal texts).
const std::string& gbkText(const char* utf8Literal);

}  // namespace paperCTP
