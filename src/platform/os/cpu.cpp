#include "platform/os/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform::os {

#if defined(__x86_64__) || defined(__i386__)
namespace {

bool leaf1(unsigned& ecx, unsigned& edx) noexcept {
    unsigned eax = 0, ebx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0;
}

unsigned long long readXcr0() noexcept {
    unsigned eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

}  // namespace

bool probeCpuSse2() noexcept {
    unsigned ecx = 0, edx = 0;
    return leaf1(ecx, edx) && (edx & (1u << 26)) != 0;
}

bool probeCpuAvx() noexcept {
    unsigned ecx = 0, edx = 0;
    if (!leaf1(ecx, edx)) return false;
    const bool avx = (ecx & (1u << 28)) != 0;
    const bool osxsave = (ecx & (1u << 27)) != 0;
    if (!avx || !osxsave) return false;  // xgetbv itself faults without OSXSAVE
    return (readXcr0() & 0x6) == 0x6;    // XMM (bit 1) and YMM (bit 2) state enabled by the OS
}
#else
bool probeCpuSse2() noexcept { return false; }
bool probeCpuAvx() noexcept { return false; }
#endif

}  // namespace platform::os
