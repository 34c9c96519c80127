#include "app/service_endpoints.h"

#include <mutex>

#include "backend/backend_bootstrap.h"

namespace {
std::mutex g_tokenMutex;
std::string g_webToken;  // guarded by g_tokenMutex
}  // namespace

void ensureDefaultServiceEndpoints() {
  WebServiceHosts hosts = webServiceHosts();
  if (!hosts.api.empty()) return;
  hosts.api = kMakerServiceEndpoint;
  setWebServiceHosts(hosts);
}

std::string webToken() {
  std::lock_guard<std::mutex> lock(g_tokenMutex);
  return g_webToken;
}

void setWebToken(std::string token) {
  std::lock_guard<std::mutex> lock(g_tokenMutex);
  g_webToken = std::move(token);
}
