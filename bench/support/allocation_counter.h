#pragma once
// The heap allocations of a benchmark program: a program that links ks_bench_allocation_counter has
// the global allocation functions replaced by ones that count every allocation of the process (they
// pair malloc with free). A benchmark reads the count before and after the path it measures.

#include <atomic>
#include <cstdint>

extern std::atomic<uint64_t> heapAllocations;
