#pragma once
// Reads (or sets) what a running account worker's run loop owns on the loop's own thread: `read` runs
// there between two drains of its inbound ring, as the loop's own handlers do, and its result comes
// back by value: a copy, never a pointer into the worker to follow later. A call the loop never took
// fails the test and gives a value-initialised result.

#include <gtest/gtest.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "shared/runtime/account_worker.h"

template <class Read>
auto onWorkerThread(AccountWorker& worker, Read&& read) {
  using Result = std::invoke_result_t<Read&>;
  if constexpr (std::is_void_v<Result>) {
    EXPECT_TRUE(worker.callOnRunLoopForTest([&] { read(); })) << "the worker's run loop took the call";
  } else {
    std::optional<Result> out;
    EXPECT_TRUE(worker.callOnRunLoopForTest([&] { out.emplace(read()); })) << "the worker's run loop took the call";
    return out ? std::move(*out) : Result{};
  }
}
