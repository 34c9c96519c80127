/*
 * Works out which trading hours and time zone apply to a contract. The product code is cut from
 * the contract code and looked up in the product rows of the contract's exchange;
 * readSessionDescriptor fetches those rows and the account's front, and sessionDescriptorFrom
 * decides from its arguments alone.
 */
#include "chart/model/dom/session_descriptor.h"

#include <cstring>

#include "backend/account_commands.h"
#include "backend/worker/openctp_front.h"
#include "contract/zr_contract.h"
#include "shared/records/exchange_type.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/contract_list_fields.h"

namespace chart::model {

namespace {

constexpr std::size_t kMaxProductCode = 32;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isCffexText(const char* exchange) { return std::strcmp(exchange, "CFFEX") == 0; }

bool accountOnOpenctp(const QKClientProxy& proxy, const char* accountId) {
  if (accountId[0] == '\0') return false;
  for (const QKAccountConfig& account : proxy.getAccountList())
    if (std::strcmp(account.accountId, accountId) == 0) return isOpenctpFront(account.mdAddress);
  return false;
}

}  // namespace

std::string productCodeOf(const tillerbay::ZRContract& contract) {
  const char* code = contract.contract;
  // A combination is represented by its first leg; without one the code is empty and no product is
  // matched.
  if (contract.isMultiLeg) {
    if (contract.legList.empty() || !contract.legList.front()) return {};
    code = contract.legList.front()->contract;
  }
  std::string product;
  // Takes the leading letters only: "rb2510" gives "rb", and a code that starts with a digit gives
  // an empty string.
  for (const char* c = code; *c != '\0' && isLetter(*c) && product.size() < kMaxProductCode; ++c) product += *c;
  return product;
}

SessionDescriptor sessionDescriptorFrom(const tillerbay::ZRContract* contract,
                                        const std::vector<std::shared_ptr<const FrontendProductData>>& products,
                                        bool openctpAccount) {
  SessionDescriptor d;
  if (contract == nullptr) return d;
  // 28800 seconds are eight hours, UTC+8; Binance contracts stay on UTC.
  d.tzOffsetSeconds = contract->exchange_type == static_cast<uint32_t>(ExchangeType::Binance) ? 0 : 28800;
  d.isOpenctpSim = openctpAccount;
  const std::string product = productCodeOf(*contract);
  if (product.empty()) return d;
  for (const auto& p : products) {
    if (!p || product != p->productId) continue;
    // The product row's session times: day start, day end, night start, night end.
    d.dayCloseHhmm = p->ints[1];
    d.nightCloseHhmm = p->ints[3];
    d.isCffex = isCffexText(p->text70);
    d.productFound = true;
    return d;
  }
  // productFound stays false here, so CTPDomCore keeps asking; the exchange flag comes from the
  // contract itself.
  d.isCffex = isCffexText(contract->exchange);
  return d;
}

SessionDescriptor readSessionDescriptor(const tillerbay::ZRContract* contract) {
  QKClientProxy* proxy = clientProxy();
  // Without a proxy there are no rows to search, so the result carries only what the contract
  // tells.
  if (contract == nullptr || proxy == nullptr) return sessionDescriptorFrom(contract, {}, false);
  const auto products = proxy->contractTables().getProductsByExchange(static_cast<int32_t>(contract->exchange_type));
  return sessionDescriptorFrom(contract, products, accountOnOpenctp(*proxy, contract->accountId));
}

}  // namespace chart::model
