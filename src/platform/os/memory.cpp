#include "platform/os/memory.h"

#include <unistd.h>

#include <cstdio>

namespace platform::os {

std::int64_t residentMemoryBytes() noexcept {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    long long total = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &total, &resident);
    std::fclose(f);
    if (read != 2 || resident < 0) return 0;
    return static_cast<std::int64_t>(resident) * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
}

std::int64_t proportionalMemoryBytes() noexcept {
    std::FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (f == nullptr) return 0;
    char line[256];
    long long kib = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "Pss: %lld kB", &kib) == 1) break;
    std::fclose(f);
    return kib < 0 ? 0 : static_cast<std::int64_t>(kib) * 1024;
}

}  // namespace platform::os
