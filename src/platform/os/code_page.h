#pragma once
// Conversions between the system code page (GBK, code page 936, whatever the machine's locale),
// GB18030, UTF-8 and UTF-16 (char16_t).
//
// Invalid input and characters the target cannot hold are replaced (U+FFFD in UTF-8 and UTF-16,
// '?' in GBK and GB18030) unless the caller asks for InvalidInput::Fail. Bounded conversions stop
// before the first character that does not fit, so a cut text never ends inside a character.
// Every function may be called from any thread at once.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::os {

enum class Encoding { Gbk, Gb18030, Utf8, Utf16 };

enum class InvalidInput { Replace, Fail };

struct ConvertResult {
    bool ok = false;          // false: invalid input under InvalidInput::Fail, or no converter
    bool truncated = false;   // the output capacity stopped the conversion before the end
    std::size_t bytesWritten = 0;   // bytes written to the output (for Utf16: bytes, not units)
    std::size_t bytesConsumed = 0;  // input bytes converted
};

// Converts `inBytes` bytes at `in` into at most `outCapacity` bytes at `out` (no terminator is
// written). For Encoding::Utf16 the bytes are native char16_t units.
ConvertResult convertInto(Encoding from, Encoding to, const void* in, std::size_t inBytes, void* out,
                          std::size_t outCapacity, InvalidInput invalid = InvalidInput::Replace) noexcept;

// Whole-text conversions. With InvalidInput::Fail a bad input gives false and clears `out`.
bool gbkToUtf8(std::string_view gbk, std::string& out, InvalidInput invalid = InvalidInput::Replace);
bool utf8ToGbk(std::string_view utf8, std::string& out, InvalidInput invalid = InvalidInput::Replace);
bool gb18030ToUtf8(std::string_view text, std::string& out, InvalidInput invalid = InvalidInput::Replace);
bool utf8ToGb18030(std::string_view utf8, std::string& out, InvalidInput invalid = InvalidInput::Replace);
bool gbkToUtf16(std::string_view gbk, std::u16string& out, InvalidInput invalid = InvalidInput::Replace);
bool utf16ToGbk(std::u16string_view text, std::string& out, InvalidInput invalid = InvalidInput::Replace);
bool utf8ToUtf16(std::string_view utf8, std::u16string& out, InvalidInput invalid = InvalidInput::Replace);
bool utf16ToUtf8(std::u16string_view text, std::string& out, InvalidInput invalid = InvalidInput::Replace);

// Convenience forms (replacing invalid input).
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);
std::u16string gbkToUtf16(std::string_view gbk);
std::string utf16ToGbk(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace platform::os
