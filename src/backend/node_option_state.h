#pragma once
// The node's option flags the back end reads on hot paths, copied from the node trading options when
// they are loaded or replaced.

#include <atomic>

// Copy of the node option "floating profit at the last price": when false the ledger marks long lots at
// the best bid and short lots at the best ask.
extern std::atomic<bool> g_profit_use_last_price;
