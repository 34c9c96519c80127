#include "options/payoff/xy_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace options {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

XYCurve::XYCurve(const char* name, int periodCode, int count)
    : name_(name != nullptr ? std::string(name).substr(0, 63) : std::string()),
      periodCode_(periodCode),
      x_(static_cast<std::size_t>(std::max(0, count)), kNaN),
      y_(static_cast<std::size_t>(std::max(0, count)), kNaN),
      range_{kNaN, kNaN, kNaN, kNaN} {}

int XYCurve::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(x_.size());
}

void XYCurve::setAt(int index, double x, double y) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= 0 && index < static_cast<int>(x_.size())) {
        x_[static_cast<std::size_t>(index)] = x;
        y_[static_cast<std::size_t>(index)] = y;
    }
}

double XYCurve::xAt(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && index < static_cast<int>(x_.size()) ? x_[static_cast<std::size_t>(index)] : 0.0;
}

double XYCurve::yAt(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && index < static_cast<int>(y_.size()) ? y_[static_cast<std::size_t>(index)] : kNaN;
}

int XYCurve::nearestIndex(double x) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const int n = static_cast<int>(x_.size());
    if (n == 0) {
        return -1;
    }
    if (!(x > x_.front())) {
        return 0;
    }
    if (!(x < x_.back())) {
        return n - 1;
    }
    const auto it = std::lower_bound(x_.begin(), x_.end(), x);
    const int above = static_cast<int>(it - x_.begin());
    const int below = above - 1;
    return x - x_[static_cast<std::size_t>(below)] <= x_[static_cast<std::size_t>(above)] - x ? below : above;
}

XYRange XYCurve::refreshRange(int first, int last) {
    std::lock_guard<std::mutex> lock(mutex_);
    XYRange r{kNaN, kNaN, kNaN, kNaN};
    const int n = static_cast<int>(x_.size());
    first = std::max(0, first);
    last = std::min(n - 1, last);
    for (int i = first; i <= last; ++i) {
        const double x = x_[static_cast<std::size_t>(i)];
        const double y = y_[static_cast<std::size_t>(i)];
        if (!std::isfinite(y) || !std::isfinite(x)) {
            continue;
        }
        r.minX = std::isnan(r.minX) ? x : std::min(r.minX, x);
        r.maxX = std::isnan(r.maxX) ? x : std::max(r.maxX, x);
        r.minY = std::isnan(r.minY) ? y : std::min(r.minY, y);
        r.maxY = std::isnan(r.maxY) ? y : std::max(r.maxY, y);
    }
    range_ = r;
    return r;
}

XYRange XYCurve::range() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return range_;
}

void XYCurve::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<double>().swap(x_);
    std::vector<double>().swap(y_);
}

void releaseXYSeries(XYCurve* curve) {
    if (curve == nullptr) {
        return;
    }
    curve->release();
    delete curve;
}

}  // namespace options
