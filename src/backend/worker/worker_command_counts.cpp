#include "backend/worker/worker_command_counts.h"

#include <atomic>

namespace {
std::atomic<std::uint64_t> g_commissionRefreshRequests{0};
}  // namespace

void noteCommissionRefreshRequest() { g_commissionRefreshRequests.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t commissionRefreshRequests() { return g_commissionRefreshRequests.load(std::memory_order_relaxed); }
