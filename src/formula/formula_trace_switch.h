#pragma once
// The formula engine's debug switch: while on, the chart studies write their per-bar trace lines to
// the trace log. Off by default.

#include <atomic>

namespace tillerbay {

extern std::atomic<bool> formulaDebugTrace;

}  // namespace tillerbay
