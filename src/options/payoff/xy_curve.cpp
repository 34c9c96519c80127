/*
 * Empties a curve under its own mutex, then deletes it after the lock has gone, as the mutex is a
 * member.
 */
#include "options/payoff/xy_curve.h"

#include <mutex>

namespace options {

void releaseXYSeries(XYCurve* curve) {
    if (curve == nullptr) {
        return;
    }
    {
        std::lock_guard<tillerbay::SeriesMutex> lock(curve->ownMutex);
        delete[] curve->xs;
        delete[] curve->ys;
        curve->xs = curve->ys = nullptr;
        curve->pointCount = 0;
    }
    delete curve;
}

}  // namespace options
