#include "ui/controls/popups/product_select_items.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/contract_pickers.h"
#include "contract/frontend_account_list.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/contract_list_fields.h"
#include "ui/controls/control_text.h"

namespace ui::controls {

std::vector<ProductSelectItem> buildProductSelectItems(int32_t kind, bool options, const char* accountId,
                                                       const char* exchangeFilter) {
  const std::string account = accountId != nullptr ? accountId : "";
  const std::string filter = exchangeFilter != nullptr ? exchangeFilter : "";
  std::vector<std::pair<std::string, std::string>> exchanges = queryProductNamesByExchange(kind);
  if (exchanges.empty() && !account.empty()) {
    if (QKClientProxy* proxy = clientProxy(); proxy != nullptr)
      if (const auto names = proxy->contractTables().findProductNames(account.c_str()); names != nullptr)
        for (const ProductNameEntry& e : *names) exchanges.emplace_back(fieldText(e.code), fieldText(e.name));
  }
  std::vector<ProductSelectItem> items;
  for (const auto& [code, name] : exchanges) {
    if (!filter.empty() && code != filter) continue;
    ProductSelectItem item;
    item.exchangeKind = kind;
    item.exchangeName = name.empty() ? code : name;
    item.accountId = account;
    item.exchangeCode = code;
    const std::vector<ProductEntry> products = options ? queryTradableProductsByExchange(kind, code.c_str())
                                                       : queryProductByExchange(kind, code.c_str());
    for (const ProductEntry& p : products) {
      std::string productCode = fieldText(p.productCode), productName = fieldText(p.productName);
      if (productName.empty()) productName = productCode;
      item.products.emplace_back(std::move(productCode), std::move(productName));
    }
    std::sort(item.products.begin(), item.products.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!item.products.empty()) items.push_back(std::move(item));
  }
  return items;
}

std::vector<ProductSelectItem> buildExchangeSelectItems(bool options, const char* exchangeFilter) {
  std::vector<ProductSelectItem> out;
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr || !tillerbay::frontendAccountList) return out;
  for (const std::string& id : proxy->loggedInAccounts()) {
    const CTPAccount* account = tillerbay::findAccountById(id.c_str());
    if (account == nullptr) continue;
    std::string name = fieldText(account->account_name);
    if (name.empty()) name = id;
    for (ProductSelectItem& item : buildProductSelectItems(account->exchange_type, options, id.c_str(), exchangeFilter)) {
      item.accountId = id;
      item.accountName = name;
      out.push_back(std::move(item));
    }
  }
  return out;
}

}  // namespace ui::controls
