#pragma once
// Which handler computes each built-in function id (0 to 194), with its sub-code and the name of the
// result series. Ids without a handler, LOWRANGE and TOPRANGE (whose one argument the window handler
// cannot use) and the names that only repeat another name's value are refused when a formula is
// compiled, so a formula never holds a call that computes nothing.

#include <cstdint>

namespace zrformula {

enum class BuiltinFamily : int8_t {
    None,
    BarField,      // O H L C V and their long names
    TimeField,     // time and bar position
    LastBar,       // ISLASTBAR
    Window,        // moving windows
    ForwardRef,    // REFX
    Recursive,     // recursive averages and counters
    Math1,         // one-argument math
    MathN,         // several-argument values
    Cross,         // crossings
    BarCount,      // bar-count windows
    BackSet,
    Filter,
    BarsSinceN,
    Std,
    RealizedVol,
    Atr,
    Sar,
    Stateful,      // XTREND WTBOLL KAMA CLUSTERAI CHANLUN
    PhiSmooth,
    DrawNull,
};

struct BuiltinEntry {
    BuiltinFamily family = BuiltinFamily::None;
    int8_t subCode = 0;
    const char* resultName = "";
    bool accepted = false;  // a call compiles
};

inline constexpr int32_t kBuiltinCount = 195;

// The entry of a function id; the empty entry (family None, not accepted) outside 0..194.
const BuiltinEntry& builtinEntry(int32_t id);

}  // namespace zrformula
