#pragma once
// Waits for a condition by polling it every millisecond, up to a bound; true when it came true. The
// default bound is far beyond what a wait takes on a loaded machine: only a fault reaches it.

#include <chrono>
#include <thread>

template <class Pred>
bool pollFor(Pred pred, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
