#include "formula/builtins/literal_series.h"

#include <algorithm>
#include <cstring>

namespace zrformula {

LiteralSeries::LiteralSeries(int32_t period)
    : ZRXYDataSeries("CLOSE", period, 0), ownTimes_(times), ownValues_(values), ownCapacity_(capacity) {}

LiteralSeries::~LiteralSeries() {
    // The arrays the series was made with go back before it frees them; the bars' keys are not its.
    times = ownTimes_;
    values = ownValues_;
    capacity = ownCapacity_;
}

bool LiteralSeries::show(const tillerbay::ZROHLCDataSerial& bars, double value) {
    // The same bits: a NaN parameter stays the same NaN, and -0 is not 0.
    const bool same = shown_ && std::memcmp(&value, &value_, sizeof value) == 0;
    const auto slots = static_cast<std::size_t>(std::max(bars.capacity, bars.count()));
    if (!same) std::fill(fill_.begin(), fill_.end(), value);
    if (fill_.size() < slots) fill_.resize(slots, value);
    value_ = value;
    shown_ = true;
    times = bars.times;
    values = fill_.data();
    capacity = bars.capacity;  // of the keys; the values hold at least as many
    dataCount = bars.count();
    period = bars.period;
    return same;
}

}  // namespace zrformula
