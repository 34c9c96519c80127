#pragma once
// The back end's contract tables, one per exchange kind, filled once per kind from the first
// logged-in account's instrument query (init_instruments), and the instrument helpers shared by the
// trader adapters.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "shared/records/exchange_type.h"
#include "broker/fix_string_object_pool_map.h"

class QKTraderApi;

// Capacity of a kind's table: 50000, 5000 for kind 7 ("Binance").
int instrumentTableCapacity(int exchangeType) noexcept;

// The eight back-end tables (null until init_instruments creates them) and their loaded flags.
// The table pointers are guarded by an internal mutex: read them through instrumentTable().
extern std::array<std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP>, kExchangeKindCount> g_instrument_maps;
extern std::array<std::atomic<bool>, kExchangeKindCount> contractTableReady;

// The back-end table of a kind (null when absent or for a kind outside 0..7). The reference keeps
// the table alive even when the tables are reset meanwhile.
std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> instrumentTable(int exchangeType);

// Frees the eight back-end tables and clears the loaded flags (stopping every market-data link does
// this). A load still waiting keeps its own reference, so a late answer never writes into a freed
// table.
void resetInstrumentTables();

// "SHFE" 1, "INE" 2, "CFFEX" 3, "DCE" 4, "CZCE" 5, "GFEX" 6; null, empty and anything else 0.
uint8_t exchangeIdToCode(const char* exchangeId) noexcept;

// The series mark of an option code into an 8-byte buffer (empty when there is none).
void extractOptionSeries(const char* code, char out[8]) noexcept;

// Settings of the instrument load. Tests shorten the waits; production uses the defaults.
struct InstrumentLoadTimings {
  int waitMs = 90000;       // WaitInstrumentsLoaded
  int retryPauseMs = 1100;  // pause after a refused request
};
void setInstrumentLoadTimings(const InstrumentLoadTimings& timings) noexcept;
InstrumentLoadTimings instrumentLoadTimings() noexcept;

// Fills g_instrument_maps[exchangeType] through the adapter. True at once for a kind whose table is
// loaded; false for a kind outside 0..7, no adapter, three refused requests, or a wait that failed
// (the records received so far remain, the flag stays clear).
bool init_instruments(int exchangeType, QKTraderApi* adapter);
