#pragma once
// Texts of the spread market maker's editor: one side of a leg text ("au2612", "au2612.bid",
// "au2610.close") read as a contract code and a price mode, and the back end's refusals of the tier
// options in the user's words. Pure functions.

#include <cstdint>
#include <string>
#include <string_view>

namespace panes::settings {

// Price modes of a leg: 0 last price, 1 bid 1, 2 ask 1.
// Leading and trailing spaces dropped; the code before the first "." has 1 to 32 letters or digits;
// no "." gives the bid; a suffix of 1 to 15 characters must read "bid", "ask" or "close" in any case.
bool parseSpreadLegSpec(std::string_view text, std::string& code, int32_t& priceMode);

// The back end's text (UTF-8) as the user reads it, in GBK: a known refusal in Chinese, any other
// text converted as it is.
std::string translateSpreadTierError(const std::string& backendText);

}  // namespace panes::settings
