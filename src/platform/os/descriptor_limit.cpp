#include "platform/os/descriptor_limit.h"

#include <sys/resource.h>

#include <limits>

namespace platform::os {

long long openDescriptorLimit() noexcept {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<long long>::max();
    return static_cast<long long>(limit.rlim_cur);
}

}  // namespace platform::os
