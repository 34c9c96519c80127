#pragma once

// Small shared helpers: the price format for a tick size and the bound value of an optional text
// column.

#include <optional>
#include <string>

namespace tillerbay {

// The printf format for prices of `tick` ("%.0f" ... "%.5f"; "%.2f" for NaN, 0 or negative) written
// into `buffer` (at least 5 bytes), which is returned.
char* priceFormatForTick(double tick, char* buffer);

// The value to bind for an optional text column: empty (NULL) when the text is absent, blank after
// trimming blanks, tabs and line ends, or longer than 4,093 bytes once trimmed; otherwise the
// trimmed text.
std::optional<std::string> sqlTextOrNull(const char* text);

} // namespace tillerbay
