#pragma once
// XYCurve: a named series of (double x, double y) points, x ascending, as the option views sample
// them: made with every point NaN, filled by index, searched by x. It keeps the minimum and maximum
// of a window of its points for the axes. Its own mutex guards the points; every operation takes it.

#include <mutex>
#include <string>
#include <vector>

namespace options {

struct XYRange {
    double minX, maxX, minY, maxY;
};

class XYCurve {
public:
    XYCurve(const char* name, int periodCode, int count);
    XYCurve(const XYCurve&) = delete;
    XYCurve& operator=(const XYCurve&) = delete;

    const std::string& name() const { return name_; }
    int periodCode() const { return periodCode_; }
    int size() const;
    // Sets both values; an index outside the series is ignored.
    void setAt(int index, double x, double y);
    double xAt(int index) const;  // 0 outside the series
    double yAt(int index) const;  // NaN outside the series
    // The index of the point whose x is nearest (the first of equals); the first or last index for
    // an x outside the range, -1 when empty.
    int nearestIndex(double x) const;
    // Recomputes the range over [first, last] (clamped), skipping points whose y is not finite;
    // NaN bounds when no point counts.
    XYRange refreshRange(int first, int last);
    XYRange range() const;
    // Frees the points (count 0).
    void release();

private:
    mutable std::mutex mutex_;
    std::string name_;
    int periodCode_ = 0;
    std::vector<double> x_;  // guarded by mutex_
    std::vector<double> y_;  // guarded by mutex_
    XYRange range_;          // guarded by mutex_
};

// Frees the curve's points under its mutex, then deletes it (null does nothing).
void releaseXYSeries(XYCurve* curve);

}  // namespace options
