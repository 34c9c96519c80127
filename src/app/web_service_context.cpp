#include "app/web_service_context.h"

#include <atomic>

#include "app/service_endpoints.h"
#include "backend/backend_bootstrap.h"

namespace {
std::atomic<WebTokenSource> g_tokenSource{&webToken};  // the sign-in's token by default
}

std::string authServiceBase() {
    const WebServiceHosts hosts = webServiceHosts();
    return hosts.auth.empty() ? hosts.api : hosts.auth;
}

std::string dataServiceBase() {
    const WebServiceHosts hosts = webServiceHosts();
    return hosts.data.empty() ? hosts.api : hosts.data;
}

WebTokenSource setWebTokenSource(WebTokenSource source) noexcept { return g_tokenSource.exchange(source); }

std::string currentWebToken() {
    WebTokenSource source = g_tokenSource.load();
    return source != nullptr ? source() : std::string();
}
