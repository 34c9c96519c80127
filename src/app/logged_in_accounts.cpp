/*
 * Answers from the client proxy's account list; without a proxy the answers are false and an empty
 * id, so callers need no check.
 */
#include "app/logged_in_accounts.h"

#include <vector>

#include "transport/proxy/client_proxy.h"

bool hasMultipleLoggedInAccounts() {
  QKClientProxy* proxy = clientProxy();
  return proxy != nullptr && proxy->loggedInAccounts().size() >= 2;
}

std::string getSoleLoggedInAccount() {
  QKClientProxy* proxy = clientProxy();
  if (proxy == nullptr) return {};
  const std::vector<std::string> ids = proxy->loggedInAccounts();
  return ids.size() == 1 ? ids.front() : std::string();
}
