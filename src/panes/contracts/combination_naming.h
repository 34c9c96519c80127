#pragma once
// The default name of a generated option combination: the kind's name, the month on stock-option
// pages, one "-strike" text per leg (far-month legs with their month and series) and the underlying.
// Texts GBK; pure functions.

#include <string>

namespace panes::contracts {

inline constexpr std::size_t kGeneratedNameLimit = 127;

// The series infix of an option code ("A" of "510050A-C-2406..."): after the leading letters and
// digits and one "-", up to the first "C" or "P" followed by "-" or a digit, without a trailing "-",
// at most 7 characters; empty when the code has no such parts.
std::string seriesInfix(const char* code);

// "-<strike × factor, rounded>" and, for a far-month leg whose month has two characters or more,
// "(<last two of the month>月<infix>)". A futures leg (strike 0) gives "-0".
std::string generatedLegText(double strike, int factor, bool farMonth, const char* contractMonth, const char* code);

// The name on a page of an exchange kind: "<kind><legs>@<underlying name>" for futures options (kinds
// 0, 1, 2 and 4), "<kind>-<m>月<legs>@<underlying code>" for stock options (kind 3, the month from the
// fifth and sixth characters of the underlying's month), empty for any other; cut to 127 bytes on a
// character boundary.
std::string generatedCombinationName(const std::string& kindName, int exchangeType, const std::string legTexts[4],
                                     const char* underlyingCode, const char* underlyingName,
                                     const char* underlyingMonth);

}  // namespace panes::contracts
