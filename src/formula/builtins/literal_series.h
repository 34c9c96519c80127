#pragma once
// A number or a parameter read as a function's argument: its value at every bar of the bound bars,
// over the bars' own keys. The series is kept from run to run and filled again only when the value
// changes or the bars outgrow it, so an argument such as the 20 of MA(C,20) costs a run nothing; a
// window function sees at once that its length is the same at every bar. It lives inside one run's
// arguments only: a literal that is a statement's whole expression, or a drawing's argument, gets a
// series of its own (its keys are the bars', which may move before the next run).

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace zrformula {

class LiteralSeries final : public tillerbay::ZRXYDataSeries {
public:
    explicit LiteralSeries(int32_t period);
    ~LiteralSeries() override;
    LiteralSeries(const LiteralSeries&) = delete;
    LiteralSeries& operator=(const LiteralSeries&) = delete;

    // Shows `value` at every bar of `bars`. False when the values were filled afresh (a new value,
    // or the first showing); true when every bar kept the value it had.
    bool show(const tillerbay::ZROHLCDataSerial& bars, double value);
    double value() const { return value_; }

private:
    int32_t* ownTimes_;
    double* ownValues_;
    int32_t ownCapacity_;
    std::vector<double> fill_;
    double value_ = 0.0;
    bool shown_ = false;
};

// The literal behind a series, or null when it is no LiteralSeries. The class is final, so its type
// alone says so, which is cheaper to ask than a cast (it is asked of every literal argument in every
// run, incremental ones too).
inline const LiteralSeries* asLiteral(const tillerbay::ZRXYDataSeries& series) {
    return typeid(series) == typeid(LiteralSeries) ? static_cast<const LiteralSeries*>(&series) : nullptr;
}
inline LiteralSeries* asLiteral(tillerbay::ZRXYDataSeries* series) {
    return series && typeid(*series) == typeid(LiteralSeries) ? static_cast<LiteralSeries*>(series) : nullptr;
}

}  // namespace zrformula
