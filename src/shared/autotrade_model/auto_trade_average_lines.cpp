/*
 * Keeps the installed makers of the two line kinds in one process-wide, mutex-guarded pair and
 * calls them on request. Installing replaces both together, and a request copies its maker under
 * the lock, then runs it after the lock is released.
 */
#include "shared/autotrade_model/auto_trade_average_lines.h"

#include <mutex>
#include <utility>

namespace tillerbay {

namespace {

struct Makers {
    std::mutex mutex;
    AutoTradeAdaptiveAveragesMaker averages;
    AutoTradeSmootherMaker smoother;
};

Makers& makers() {
    static Makers m;
    return m;
}

}  // namespace

void installAutoTradeAverageLineMakers(AutoTradeAdaptiveAveragesMaker averages, AutoTradeSmootherMaker smoother) {
    Makers& m = makers();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.averages = std::move(averages);
    m.smoother = std::move(smoother);
}

std::unique_ptr<AutoTradeAdaptiveAverages> makeAutoTradeAdaptiveAverages(std::int32_t n1, double power1, std::int32_t n2,
                                                                         double power2) {
    AutoTradeAdaptiveAveragesMaker maker;
    {
        std::lock_guard<std::mutex> lock(makers().mutex);
        maker = makers().averages;
    }
    // The copy runs unlocked, so a slow maker holds up no other caller and a concurrent install
    // cannot replace it mid-call. An empty std::function would throw when called, hence the test.
    return maker ? maker(n1, power1, n2, power2) : nullptr;
}

std::unique_ptr<AutoTradeSmoother> makeAutoTradeSmoother() {
    AutoTradeSmootherMaker maker;
    {
        std::lock_guard<std::mutex> lock(makers().mutex);
        maker = makers().smoother;
    }
    return maker ? maker() : nullptr;
}

}  // namespace tillerbay
