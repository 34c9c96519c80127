#pragma once
// Processor feature probes. Each call asks the processor; callers cache the answer.

namespace platform::os {

// SSE2 reported by CPUID leaf 1 (EDX bit 26).
bool probeCpuSse2() noexcept;
// AVX usable: CPUID leaf 1 reports AVX (ECX bit 28) and OSXSAVE (ECX bit 27), and the operating
// system has enabled the XMM and YMM state in XCR0. Without the OS part AVX code would fault.
bool probeCpuAvx() noexcept;

}  // namespace platform::os
