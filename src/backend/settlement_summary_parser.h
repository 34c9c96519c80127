#pragma once
// Reading of a broker settlement statement (GBK text with English and Chinese labels): the funds
// summary of one trading day into a daily equity record, and the labelled-number reader that the
// ledger initialisation shares. The parser works on bytes and never reads past the text it is given.

#include <string>
#include <string_view>

#include "db/settlement_data.h"

// One row of account_daily_equity; `filled` marks a successful parse.
using DailyEquityRecord = DailyEquityRow;

// The number after the first occurrence of the label: bytes up to the first sign, point or digit are
// skipped (a line end or the end of the text first: false), then signs, points and digits are
// collected (commas skipped) and converted as a decimal number.
bool findNumberAfterLabel(std::string_view text, std::string_view label, double* value);

// True when the trading day and the three mandatory values were found; otherwise false with a reason
// (GBK). The record is zeroed and the reason cleared first.
bool parseSettlementSummary(std::string_view text, DailyEquityRecord* record, std::string* reason);
