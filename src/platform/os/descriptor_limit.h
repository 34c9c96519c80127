#pragma once
// The number of files (sockets included) this process may hold open at once.

namespace platform::os {

// The soft limit on open descriptors; 0 when it cannot be read, a very large number when unlimited.
long long openDescriptorLimit() noexcept;

}  // namespace platform::os
