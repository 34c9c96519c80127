#pragma once
// The data-access lock of the program database: a plain mutex for every thread, except inside a
// write pass. The engine writer's pass takes the lock once for the whole transaction it writes a
// batch of requests in; the handlers it runs take the lock as they always do (lock_guard on
// `dataAccessLock`), and on the pass's own thread that take passes through: the pass already holds
// it. Every other thread waits for the pass to end as it waits for any holder, so a pass must stay
// short (the writer bounds it in rows and time) and must never wait for a lock that is taken before
// the data-access lock elsewhere (the ID manager's reserve mutex): its handlers do not use the ID
// manager.

#include <atomic>
#include <mutex>
#include <thread>

class DataAccessLock {
public:
    void lock() {
        if (heldByCurrentPass()) {
            ++passNesting_;
            return;
        }
        mutex_.lock();
    }
    bool try_lock() {
        if (heldByCurrentPass()) {
            ++passNesting_;
            return true;
        }
        return mutex_.try_lock();
    }
    void unlock() {
        if (heldByCurrentPass()) {
            --passNesting_;
            return;
        }
        mutex_.unlock();
    }

    // The write pass (one thread at a time; never nested).
    void beginPass() {
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        passNesting_ = 0;
    }
    void endPass() {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }
    // True on the thread whose pass holds the lock: its data-access calls run inside the pass's
    // transaction, so they open no transaction of their own.
    bool heldByCurrentPass() const noexcept {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int passNesting_ = 0;  // the pass's own thread only
};
