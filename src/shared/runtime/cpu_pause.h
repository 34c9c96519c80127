#pragma once
// One processor pause inside a spin loop: tells the core we are spinning so it can give pipeline
// resources to the sibling thread; nothing on targets without such an instruction.

inline void cpuPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}
