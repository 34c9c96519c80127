#pragma once
// The exchange and product lists of a freshly logged-in account, sent to the front end before its
// worker exists, so the contract pickers can group contracts by exchange and product: exchanges as
// event 240 (128-byte rows), products as event 250 (192-byte rows), both coded events of type 4
// keyed by the account id through the process-wide stream publisher (dropped without one). The
// broker's exchanges are sent when it answered any; otherwise, and for products always, the built-in
// lists of the account's kind. Names in the system code page. Login thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CTPAccount;

#pragma pack(push, 1)
struct ExchangeListRow {
  char accountId[33];
  char exchangeId[16];
  char exchangeName[64];
  uint8_t first, last;
  unsigned char zero[13];
};
struct ProductListRow {
  int32_t exchangeType;
  char productId[33];
  char productName[33];
  char exchangeId[16];
  char exchangeName[33];
  unsigned char zero119;
  double multiplier, tick, marginRatio;
  int32_t dayOpen, dayClose, nightOpen, nightClose;  // hhmm; -1 for no night session
  uint8_t first, last;
  unsigned char zero[30];
};
#pragma pack(pop)
static_assert(sizeof(ExchangeListRow) == 128);
static_assert(sizeof(ProductListRow) == 192);

inline constexpr int32_t kExchangeListEvent = 240, kProductListEvent = 250;
inline constexpr int kExchangeRowsPerFrame = 64, kProductRowsPerFrame = 42;

// The rows as they are sent (first and last flags set); null account: none.
std::vector<ExchangeListRow> exchangeListRows(const CTPAccount* account,
                                              const std::vector<std::pair<std::string, std::string>>& exchanges);
std::vector<ProductListRow> productListRows(const CTPAccount& account);

void publishExchangeList(const CTPAccount& account, const std::vector<std::pair<std::string, std::string>>& exchanges);
void publishProductList(const CTPAccount& account);

// The login's exchange and product lists and the naming of freshly loaded contract tables.
void installLoginContractLists();
