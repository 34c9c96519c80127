#pragma once
// The PHISMOOTH indicator: a fan of 21 smoothed copies of the close, each a weighted average over
// its own length (3 to 100 bars) with weights from a normal-distribution curve of the lag, and a
// rising flag per smoother and bar. Always computed in full over the most recent 2000 bars.
//
// No locking: the caller keeps readers away while calculate deletes and rebuilds the series.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tillerbay {

class PhiSmootherCore {
public:
    PhiSmootherCore();
    ~PhiSmootherCore();
    PhiSmootherCore(const PhiSmootherCore&) = delete;
    PhiSmootherCore& operator=(const PhiSmootherCore&) = delete;

    // Rebuilds every series from a copy of `close` (the caller keeps its series).
    void calculate(const ZRXYDataSeries& close);
    // calculate over the closes of `bars`; nothing for null.
    void setInput(const ZROHLCDataSerial* bars);
    void reset();

    int32_t length = 2000;
    double factor = 3.7;
    int32_t colourFrom = 0x00CCFF;
    int32_t colourTo = 0xCC0055;
    std::vector<int32_t> lengths;
    int32_t lengthCount = 21;
    std::vector<int32_t> colours;

    std::unique_ptr<ZRXYDataSeries> input;
    std::unique_ptr<ZRXYDataSeries> sma2;     // "dsSMA2"
    std::unique_ptr<ZRXYDataSeries> cross;    // "dsCross", never computed (0)
    std::unique_ptr<ZRXYDataSeries> area;     // "dsArea", never computed (0)
    std::unique_ptr<ZRXYDataSeries> avgArea;  // "dsAvgArea", never computed (0)
    std::vector<std::unique_ptr<ZRXYDataSeries>> smooth;  // "Smooth", one per entry of lengths
    std::vector<std::unique_ptr<ZRXYDataSeries>> trend;   // "trend", one per entry of lengths
};

// n colours from a to b, each byte interpolated with t = (i / (n - 1))^2.
std::vector<int32_t> colourGradient(int32_t n, int32_t a, int32_t b);
// The weight curve of `count` lags for the centre shift `factor`.
std::vector<double> phiWeights(int32_t count, double factor);
// The smoother of length m at bar i (NaN before m - 1).
double phiSmoothAt(const ZRXYDataSeries& close, int32_t i, int32_t m, const std::vector<double>& weights);

}  // namespace tillerbay
