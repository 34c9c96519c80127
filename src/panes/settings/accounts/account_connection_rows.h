#pragma once
// The account connection pane's rows: their order (CTP accounts first, then stock-option accounts,
// then the other kinds by value; within a kind by name in the GBK name order, equal names keeping the
// back end's order), the kind names it shows and which row is the market-data source of its kind.

#include <cstdint>
#include <string>
#include <vector>

struct QKAccountConfig;

namespace panes::settings {

// What the back end answers about one exchange kind's market data (command 231).
struct MarketDataSourceInfo {
  std::string accountId;  // the account configured as the kind's market-data account
  std::string liveUser;   // the investor id the live market-data link is logged in with; empty: none
  bool switchAllowed = false;
};

bool compareAccountRows(const QKAccountConfig& a, const QKAccountConfig& b);
void sortAccountRows(std::vector<QKAccountConfig>& rows);

// The live user decides when there is one, else the configured account; neither: not the source.
bool isMarketDataSource(const QKAccountConfig& row, const MarketDataSourceInfo& kind);

// "模拟回测" for the local simulated kind, else the exchange type's name; GBK.
std::string connectionKindName(int32_t exchangeType);

}  // namespace panes::settings
