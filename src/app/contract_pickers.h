#pragma once
// What the contract pickers list (exchange and product drop-downs, option series, plain contract
// lists), computed from what the front end holds: the contract table of each exchange kind and the
// client proxy's product list per kind. Everything runs on the UI thread. Placeholder records are
// skipped by every query; kinds outside 0..7 give empty results. Most queries trace one summary line
// so an empty drop-down can be traced back.
//
// The option product index of a kind is rebuilt when the kind's table has been replaced; the series
// descriptors it hands out stay valid until that rebuild. The stock-option ETF series are built once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contract/zr_contract.h"

using tillerbay::ZRContract;

// A product of the client proxy's product list (and of the option product index).
struct ProductEntry {
  char productCode[33] = {};
  char productName[33] = {};
  char exchangeId[16] = {};
  char exchangeName[33] = {};
};

// The client proxy's product list of an exchange kind; installed by the proxy, empty without one.
void setProductListProvider(std::function<std::vector<ProductEntry>(int exchangeType)> provider);

// (exchange id, display name) of the kind's exchanges in order of first appearance.
std::vector<std::pair<std::string, std::string>> queryExchangeNamesByKind(int exchangeType);
// The same pairs under the name the product pickers know them by (exchange code, exchange name).
inline std::vector<std::pair<std::string, std::string>> queryProductNamesByExchange(int exchangeType) {
  return queryExchangeNamesByKind(exchangeType);
}
// Products of the product list that the exchange's table trades (stock options: option underlyings;
// other kinds: the non-option products), sorted by product code.
std::vector<ProductEntry> queryProductByExchange(int exchangeType, const char* exchangeId);
// Products of the product list that are option underlyings of the kind, in product-list order.
std::vector<ProductEntry> querySoptUnderlyingProductsAllExchanges(int exchangeType);
// Option products of an exchange.
std::vector<ProductEntry> queryTradableProductsByExchange(int exchangeType, const char* exchangeId);
// Option series of a product (kind 2 descriptors sorted by expiry, then series code), or the ETF
// series of a stock-option underlying (kind 1). Owned by the index.
std::vector<const ZRContract*> queryContractsByProduct(int exchangeType, const char* productCode);
// New resolved descriptors of the non-option contracts of an exchange (of a product), by code.
std::vector<std::unique_ptr<ZRContract>> queryContractByExchangeFromMemory(int exchangeType, const char* exchangeId);
std::vector<std::unique_ptr<ZRContract>> queryContractByProductFromMemory(int exchangeType, const char* productCode);

void buildOptionProductIndex(int exchangeType);
void buildSoptUnderlyingSeries();
// The ETF series (kind 1 descriptors, one per ETF and delivery month).
const std::vector<std::unique_ptr<ZRContract>>& soptUnderlyingSeries();

// Walks of the eight tables for the option panes.
// Delivery months (yyyymm) of the options of an underlying, in order of first appearance.
void collectDeliveryMonths(int exchangeType, const char* underlying, std::vector<int32_t>& months);
// Resolved descriptors of the options of an underlying, month and sign (1 call, -1 put).
void collectOptionsOfMonth(int exchangeType, const char* underlying, int32_t month, int32_t callOrPut,
                           std::vector<std::unique_ptr<ZRContract>>& out);
// Resolved descriptors of the options of a series code (underlying followed by its marker; without a
// marker in the code, defaultMarker when given).
void collectOptionsOfSeries(int exchangeType, int32_t callOrPut, const char* seriesCode, const char* defaultMarker,
                            std::vector<std::unique_ptr<ZRContract>>& out);

// Drops the indexes and the ETF series (tests and shut-down).
void resetContractPickers();
