#pragma once
// What the product picker lists: one item per exchange of an account, with the exchange's products
// (code, name) sorted by code, built from the front end's contract tables and product lists. All texts
// GBK. UI thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ui::controls {

struct ProductSelectItem {
  int32_t exchangeKind = 0;
  std::string exchangeName;
  std::vector<std::pair<std::string, std::string>> products;  // (code, name), by code
  std::string accountId;
  std::string accountName;
  std::string exchangeCode;
};

// The exchanges of a kind (or, when the kind's table has none, those the client proxy lists for the
// account) with their products: option products with `options`, else the traded products; an exchange
// filter keeps that exchange only; exchanges without products are left out. A product without a name
// is named by its code.
std::vector<ProductSelectItem> buildProductSelectItems(int32_t exchangeKind, bool options, const char* accountId,
                                                       const char* exchangeFilter);
// The items of every logged-in account the login list knows, each with the account's id and name.
std::vector<ProductSelectItem> buildExchangeSelectItems(bool options, const char* exchangeFilter);

}  // namespace ui::controls
