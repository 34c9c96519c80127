#include "app/web_service_context.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string_view>

#include "app/service_endpoints.h"
#include "backend/backend_bootstrap.h"
#include "core/trace_print_utf8.h"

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

bool serviceAddressMissing(const std::string& base, const char* service) {
    if (!base.empty()) return false;
    static std::mutex mutex;
    static std::set<std::string_view> reported;  // guarded by mutex
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        first = reported.insert(service).second;
    }
    if (first) TracePrintUtf8("[服务地址] 未配置%s的服务地址(conf/config.json), 不发请求\n", service);
    return true;
}

WebTokenSource setWebTokenSource(WebTokenSource source) noexcept { return g_tokenSource.exchange(source); }

std::string currentWebToken() {
    WebTokenSource source = g_tokenSource.load();
    return source != nullptr ? source() : std::string();
}
