#pragma once
// Helpers of the ledger's initialisation from the settlement statement.

struct QKTradeData;

// True when trade a replays before trade b: trading-day time of day (17:00:00 first, through midnight,
// to 16:59:59), then the trade id as a decimal number.
bool tradeTimeBefore(const QKTradeData& a, const QKTradeData& b);
