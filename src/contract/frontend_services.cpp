/*
 * Holds the client proxy and the application's services for the contract helpers. The proxy is a
 * bare pointer, swapped atomically and not owned here; the services are guarded by a mutex.
 */
#include "contract/frontend_services.h"

#include <atomic>
#include <mutex>

namespace tillerbay {

namespace {
std::atomic<ContractClientProxy*> g_proxy{nullptr};
std::mutex g_servicesMutex;
ContractAppServices g_services; // guarded by g_servicesMutex
} // namespace

void installContractClientProxy(ContractClientProxy* proxy) noexcept { g_proxy.store(proxy, std::memory_order_release); }

ContractClientProxy* contractClientProxy() noexcept { return g_proxy.load(std::memory_order_acquire); }

void installContractAppServices(ContractAppServices services) {
    std::lock_guard lock(g_servicesMutex);
    g_services = std::move(services);
}

ContractAppServices contractAppServices() {
    std::lock_guard lock(g_servicesMutex);
    // Returns a copy, so callers run the functions without holding the mutex.
    return g_services;
}

} // namespace tillerbay
