#include "platform/os/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform::os {
namespace {

bool applyAffinity(pthread_t thread, int cpu, std::string* error) noexcept {
    if (cpu < 0 || cpu >= CPU_SETSIZE) {
        if (error) *error = "processor " + std::to_string(cpu) + " out of range";
        return false;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    const int rc = pthread_setaffinity_np(thread, sizeof(set), &set);
    if (rc != 0) {
        if (error) *error = "cannot bind thread to processor " + std::to_string(cpu) + ": " + std::strerror(rc);
        return false;
    }
    return true;
}

}  // namespace

void yieldThread() noexcept { sched_yield(); }

void sleepMs(long long milliseconds) noexcept {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A thread's id never changes, and the process only ever starts others by spawning them: it is asked
// of the kernel once per thread (the UI layer asks it on every message it sends).
long long currentThreadId() noexcept {
    thread_local const long long id = static_cast<long long>(::gettid());
    return id;
}

bool setCurrentThreadAffinity(int cpu, std::string* error) noexcept {
    return applyAffinity(pthread_self(), cpu, error);
}

bool setThreadAffinity(std::thread& thread, int cpu, std::string* error) noexcept {
    if (!thread.joinable()) {
        if (error) *error = "thread not running";
        return false;
    }
    return applyAffinity(thread.native_handle(), cpu, error);
}

// Ordinary Linux threads share one scheduling class; their weight is the per-thread nice value.
// Lowering it needs a privilege most users lack, so a refusal is expected and reported only.
bool setCurrentThreadPriority(ThreadPriority priority, std::string* error) noexcept {
    int nice = 0;
    if (priority == ThreadPriority::AboveNormal) nice = -5;
    else if (priority == ThreadPriority::Highest) nice = -10;
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) != 0) {
        if (error) *error = std::string("thread priority not changed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool setCurrentThreadProcessors(const std::vector<int>& cpus, std::string* error) noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    // None given: the process's own mask, its main thread's (the threads that narrow theirs are others).
    if (cpus.empty() && ::sched_getaffinity(::getpid(), sizeof set, &set) != 0) CPU_ZERO(&set);
    for (int cpu : cpus) {
        if (cpu < 0 || cpu >= CPU_SETSIZE) {
            if (error) *error = "processor " + std::to_string(cpu) + " out of range";
            return false;
        }
        CPU_SET(cpu, &set);
    }
    if (CPU_COUNT(&set) == 0) {
        if (error) *error = "no processor to run on";
        return false;
    }
    const int rc = pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    if (rc != 0) {
        if (error) *error = std::string("cannot set the thread's processors: ") + std::strerror(rc);
        return false;
    }
    return true;
}

std::vector<int> allowedProcessors() {
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(::getpid(), sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    if (cpus.empty())
        for (int cpu = 0; cpu < processorCount(); ++cpu) cpus.push_back(cpu);
    return cpus;
}

int processorCount() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

int currentProcessor() noexcept { return ::sched_getcpu(); }

}  // namespace platform::os
