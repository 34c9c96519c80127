#pragma once
// What the channel kind (two adaptive averages of the bar closes) and the smoother kind (a ribbon of
// smoothed closes) of auto-trade read of the indicator cores: the lines computed over their bar
// series, in full or for the bars added since, by bar index. The program installs the formula
// layer's cores; without them no lines can be made and the kinds give no signals.
//
// One instance is used on one worker thread.

#include <cstdint>
#include <functional>
#include <memory>

namespace tillerbay {

class AutoTradeBarSeries;

// Two adaptive averages, each with its own length and power.
class AutoTradeAdaptiveAverages {
public:
    virtual ~AutoTradeAdaptiveAverages() = default;
    virtual void calculateFull(const AutoTradeBarSeries& series) = 0;
    // Extends the lines to the series; without includeLast the forming last bar is left out.
    virtual void calculateIncremental(const AutoTradeBarSeries& series, bool includeLast) = 0;
    // The first and the second average at bar i; NaN where there is none.
    virtual double first(std::int32_t i) const = 0;
    virtual double second(std::int32_t i) const = 0;
};

// The smoother's fast (first) and slow (last) lines.
class AutoTradeSmoother {
public:
    virtual ~AutoTradeSmoother() = default;
    // Takes the series as its input and computes over it.
    virtual void setInput(const AutoTradeBarSeries& series) = 0;
    virtual bool hasInput() const = 0;
    // Recomputes everything over the series' closes.
    virtual void calculate(const AutoTradeBarSeries& series) = 0;
    virtual double fast(std::int32_t i) const = 0;
    virtual double slow(std::int32_t i) const = 0;
};

using AutoTradeAdaptiveAveragesMaker =
    std::function<std::unique_ptr<AutoTradeAdaptiveAverages>(std::int32_t n1, double power1, std::int32_t n2, double power2)>;
using AutoTradeSmootherMaker = std::function<std::unique_ptr<AutoTradeSmoother>()>;
void installAutoTradeAverageLineMakers(AutoTradeAdaptiveAveragesMaker averages, AutoTradeSmootherMaker smoother);
// New lines, or null when nothing is installed.
std::unique_ptr<AutoTradeAdaptiveAverages> makeAutoTradeAdaptiveAverages(std::int32_t n1, double power1, std::int32_t n2,
                                                                         double power2);
std::unique_ptr<AutoTradeSmoother> makeAutoTradeSmoother();

}  // namespace tillerbay
