#pragma once
// Thread services: yield, sleep, affinity and priority. Affinity and priority are best effort: a
// refusal by the system is reported as false with a reason and otherwise ignored.

#include <string>
#include <thread>
#include <vector>

namespace platform::os {

// Gives the rest of the time slice to another ready thread.
void yieldThread() noexcept;
void sleepMs(long long milliseconds) noexcept;

// A small number identifying the calling thread (the kernel thread id).
long long currentThreadId() noexcept;

// Binds the calling thread / the given thread to one logical processor (0-based).
bool setCurrentThreadAffinity(int cpu, std::string* error = nullptr) noexcept;
bool setThreadAffinity(std::thread& thread, int cpu, std::string* error = nullptr) noexcept;

enum class ThreadPriority { Normal, AboveNormal, Highest };

// Raises (or restores) the calling thread's scheduling priority where the system allows it.
bool setCurrentThreadPriority(ThreadPriority priority, std::string* error = nullptr) noexcept;

// Lets the calling thread run on any of the given logical processors (an empty list: every one the
// process may run on).
bool setCurrentThreadProcessors(const std::vector<int>& cpus, std::string* error = nullptr) noexcept;

// Number of logical processors this process may run on (at least 1).
int processorCount() noexcept;
// The logical processors this process may run on, in ascending order (at least one; 0 to
// processorCount() - 1 when the system does not say).
std::vector<int> allowedProcessors();
// The logical processor (0-based) the calling thread is running on at this moment; -1 when the
// system does not say.
int currentProcessor() noexcept;

}  // namespace platform::os
