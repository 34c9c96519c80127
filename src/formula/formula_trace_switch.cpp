#include "formula/formula_trace_switch.h"

namespace tillerbay {

std::atomic<bool> formulaDebugTrace{false};

}  // namespace tillerbay
