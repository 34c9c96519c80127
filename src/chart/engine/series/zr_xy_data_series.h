#pragma once
// The two series kinds beside the bar series on the ZRBaseDataSerial base:
//
// ZRXYDataSeries: one double value per time key — every indicator line, formula result and derived
// curve. Keys and values are two arrays of capacity slots (a multiple of 1024); slots beyond count
// hold key 0 and NaN when created. The formula language and indicator cores fill series from one
// thread through the arrays, reserve and select without the lock, taking `mutex` around reserve where
// another thread may read. Operations marked locked hold the series' mutex; copyFrom and
// assignAverage lock only this series (the caller keeps the others unchanged).
//
// ZRDoubleXYDataSeries: (x, y) pairs of doubles with no time keys, for curves over a numeric x
// (option skew and term-structure curves). It keeps its own lock, count and name; of the base
// statistics firstKey/lastKey hold the x range and minValue/maxValue the y range.

#include <cstdint>

#include "chart/engine/series/zr_base_data_serial.h"

namespace tillerbay {

class ZRXYDataSeries : public ZRBaseDataSerial {
public:
    explicit ZRXYDataSeries(std::int32_t period);  // capacity 1024, count 0, empty name
    ZRXYDataSeries(const char* name, std::int32_t period, std::int32_t count);
    ZRXYDataSeries(const char* name, std::int32_t period, std::int32_t count, double fill);
    ZRXYDataSeries(const char* name, std::int32_t period, std::int32_t count, const std::int32_t* times);
    ZRXYDataSeries(const char* name, std::int32_t period, std::int32_t count, const std::int32_t* times, double fill);
    ZRXYDataSeries(const char* name, std::int32_t period, std::int32_t count, const std::int32_t* times,
                   const double* values);
    ~ZRXYDataSeries() override;

    std::int32_t count() const override { return dataCount; }
    std::int32_t timeAt(std::int32_t i) const override { return times[i]; }
    double valueAt(std::int32_t i) const override { return values[i]; }
    std::int32_t indexOf(double t, std::int32_t first, std::int32_t last) const override;  // locked
    std::int32_t indexOf(double t) const override;
    std::int32_t lowerBound(double t) const override;  // locked, tolerance 5e-7
    ZRXYDataSeries* clone() const override;            // locked; statistics carried
    std::int32_t firstValidIndex() const override;     // locked
    void updateRange() override;                       // locked
    void updateRange(std::int32_t first, std::int32_t last) override;

    // Room for n points and count = n. False, and nothing changed, when the arrays cannot grow.
    bool reserve(std::int32_t n);
    // Copies other's keys and values (its capacity slots), count and capacity; name, period and
    // statistics stay. Copying the series onto itself changes nothing.
    void copyFrom(const ZRXYDataSeries& other);
    // A new series on this series' keys: a's value where this value is above 0, else b's (a's when b
    // is null). The caller owns it.
    ZRXYDataSeries* select(const ZRXYDataSeries& a, const ZRXYDataSeries* b) const;
    void updateValidCount();  // locked: count = one past the last value that is not NaN
    void assignAverage(const ZRXYDataSeries& a, const ZRXYDataSeries& b);  // values = (a + b) / 2
    double mean() const;      // locked; NaN when empty or when a value is NaN
    void dump() const;        // locked: the last five points to the trace log
    void dumpAll() const;     // locked: every point to the trace log

    std::int32_t* times = nullptr;
    double* values = nullptr;

private:
    ZRXYDataSeries(const char* name, std::int32_t period, std::int32_t count, std::int32_t slots,
                   const std::int32_t* times, const double* values, const double* fill);
    void freeArrays() noexcept;

};

class ZRDoubleXYDataSeries : public ZRBaseDataSerial {
public:
    static constexpr int kNameMax = 67;

    ZRDoubleXYDataSeries(const char* name, std::int32_t period, std::int32_t count);  // all NaN
    ~ZRDoubleXYDataSeries() override;

    std::int32_t count() const override;                     // locked
    std::int32_t timeAt(std::int32_t i) const override;      // locked: x truncated; 0 outside
    double valueAt(std::int32_t i) const override;           // locked: y; 0 outside
    std::int32_t indexOf(double t, std::int32_t first, std::int32_t last) const override;  // over all xs
    std::int32_t indexOf(double t) const override;
    std::int32_t lowerBound(double t) const override;        // locked, tolerance 5e-7 over xs
    ZRDoubleXYDataSeries* clone() const override;            // locked; statistics not carried
    std::int32_t firstValidIndex() const override { return 0; }
    void updateRange() override;
    void updateRange(std::int32_t first, std::int32_t last) override;  // locked

    double xAt(std::int32_t i) const;  // locked; 0 outside
    // An index next to x (not always the closer neighbour); -1 when empty.
    std::int32_t nearestIndex(double x) const;
    void setAt(std::int32_t i, double x, double y);  // locked; callers keep i inside
    void dump() const;                               // locked: the last 100 points

    mutable SeriesMutex ownMutex;
    std::int32_t pointCount = 0;
    char ownName[kNameMax + 1] = {};
    std::int32_t ownPeriod = 0;
    double* xs = nullptr;
    double* ys = nullptr;

private:
    void computeRange(std::int32_t first, std::int32_t last);
};

}  // namespace tillerbay
