/*
 * Adapts two indicator cores to the average-line interfaces of auto-trade. The installer registers
 * a maker for each; the objects made are given a bar series to calculate from and are then read
 * one bar at a time. The cores need the concrete ZROHLCDataSerial, so each entry point casts the
 * series and does nothing when it is of another type. Reads go through one bounds-checked helper,
 * which answers NaN where there is no value.
 */
#include "formula/auto_trade_average_cores.h"

#include <limits>
#include <memory>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/indicators/kama_core.h"
#include "formula/indicators/phi_smoother_core.h"
#include "shared/autotrade_model/auto_trade_average_lines.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"

namespace tillerbay {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// With 100 values, index 99 is the last one read; -1 and 100 both give NaN, as does a line that
// was not made.
double valueOf(const ZRXYDataSeries* series, std::int32_t i) {
    if (series == nullptr || i < 0 || i >= series->count()) return kNaN;
    return series->valueAt(i);
}

class KamaLines final : public AutoTradeAdaptiveAverages {
public:
    KamaLines(std::int32_t n1, double power1, std::int32_t n2, double power2) {
        core_.n1 = n1;
        core_.power1 = power1;
        core_.n2 = n2;
        core_.power2 = power2;
    }
    void calculateFull(const AutoTradeBarSeries& series) override {
        // After a failed cast the lines of an earlier calculation stay as they were.
        if (const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(&series)) core_.calculateKAMACoreFull(*bars);
    }
    void calculateIncremental(const AutoTradeBarSeries& series, bool includeLast) override {
        const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(&series);
        if (bars == nullptr) return;
        // A series too short for the windows at the full run has no lines to extend yet.
        if (!core_.line1.kama || !core_.line2.kama) {
            core_.calculateKAMACoreFull(*bars);
            return;
        }
        core_.calculateIncremental(*bars, includeLast ? 1 : 2);
    }
    double first(std::int32_t i) const override { return valueOf(core_.line1.kama.get(), i); }
    double second(std::int32_t i) const override { return valueOf(core_.line2.kama.get(), i); }

private:
    KamaCore core_;
};

class SmootherLines final : public AutoTradeSmoother {
public:
    void setInput(const AutoTradeBarSeries& series) override {
        // A series of another type does not reach the core, so hasInput keeps its earlier answer.
        if (const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(&series)) core_.setInput(bars);
    }
    bool hasInput() const override { return core_.input != nullptr; }
    void calculate(const AutoTradeBarSeries& series) override {
        const auto* bars = dynamic_cast<const ZROHLCDataSerial*>(&series);
        if (bars == nullptr) return;
        // The core smooths a single column, not bars, so the closes are presented as a series that
        // lives only for this call.
        ZRXYDataSeries close("close", bars->period, bars->count(), bars->times, bars->closes);
        core_.calculate(close);
    }
    double fast(std::int32_t i) const override {
        // The list must be tested first, because front and back of an empty vector are undefined.
        // Fast is the first smoother of the list and slow the last, however many the core made.
        return core_.smooth.empty() ? kNaN : valueOf(core_.smooth.front().get(), i);
    }
    double slow(std::int32_t i) const override {
        return core_.smooth.empty() ? kNaN : valueOf(core_.smooth.back().get(), i);
    }

private:
    PhiSmootherCore core_;
};

}  // namespace

// Each maker call builds a new object with its own core and hands over ownership, so two users
// never share calculation state. The makers have to be installed before auto-trade asks for these
// lines.
void installAutoTradeAverageCores() {
    installAutoTradeAverageLineMakers(
        [](std::int32_t n1, double power1, std::int32_t n2, double power2) {
            return std::unique_ptr<AutoTradeAdaptiveAverages>(new KamaLines(n1, power1, n2, power2));
        },
        [] { return std::unique_ptr<AutoTradeSmoother>(new SmootherLines()); });
}

}  // namespace tillerbay
