/*
 * Routes each market data request to one installed source and decides which source that is. The
 * free fetch functions take the current source under a mutex and call it outside the lock. The
 * program's source picks on first use between the local source alone and HTTP with the local
 * source behind it. The fallback source judges an HTTP request by the transport code it left in a
 * thread-local variable, and switches to the local source for good at the first unreachable host.
 * Install the program source first, then read the configuration, then decide.
 */
#include "app/market_data_source.h"

#include <atomic>
#include <mutex>

#include "app/http_client.h"
#include "app/web_service_context.h"
#include "core/trace_print_utf8.h"

namespace {

// One per thread, because requests run on several workers at once and each must judge the code of
// its own request.
thread_local int t_lastTransportCode = 0;

// Asks the HTTP client until a request finds its host unreachable; from then on (that request
// included) the local source answers.
class FallbackMarketDataSource final : public MarketDataSource {
public:
    FallbackMarketDataSource(std::shared_ptr<MarketDataSource> http, std::shared_ptr<MarketDataSource> local,
                             std::function<void(const std::string&)> notice)
        : http_(std::move(http)), local_(std::move(local)), notice_(std::move(notice)) {}

    std::string describe() const override { return http_->describe() + " (连不上时改用" + local_->describe() + ")"; }
    bool servesThePlayedReplayOnly() const override {
        return fellBack_.load() ? local_->servesThePlayedReplayOnly() : http_->servesThePlayedReplayOnly();
    }

    std::optional<KlineBarSeries> fetchKlineBars(const std::string& contract, int periodCode, std::int64_t begin,
                                                 int exchangeKind) override {
        // The flag is tested twice. The first test skips HTTP once the switch has happened; the
        // second catches a switch during this request, made by it or by another thread, and then
        // the HTTP result is dropped and the local source asked, so the caller still gets an
        // answer from the same call.
        if (!fellBack_.load()) {
            auto bars = ask([&] { return http_->fetchKlineBars(contract, periodCode, begin, exchangeKind); });
            if (!fellBack_.load()) return bars;
        }
        return local_->fetchKlineBars(contract, periodCode, begin, exchangeKind);
    }
    bool fetchMarketSnapshots(const std::vector<std::string>& codes,
                              std::vector<tillerbay::MarketSnapshotRecord>& out) override {
        if (!fellBack_.load()) {
            const bool ok = ask([&] { return http_->fetchMarketSnapshots(codes, out); });
            if (!fellBack_.load()) return ok;
        }
        return local_->fetchMarketSnapshots(codes, out);
    }
    bool fetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set) override {
        if (!fellBack_.load()) {
            const bool ok = ask([&] { return http_->fetchBacktestTicks(contract, beginDay, endDay, set); });
            if (!fellBack_.load()) return ok;
        }
        return local_->fetchBacktestTicks(contract, beginDay, endDay, set);
    }

private:
    template <typename Request>
    auto ask(Request request) -> decltype(request()) {
        // Cleared first because a request can return without sending anything, for example with an
        // empty code list; a 7 left by an earlier request would otherwise be taken for a failure
        // of this one.
        setLastDataServiceTransportCode(0);
        auto result = request();
        const int code = lastDataServiceTransportCode();
        // exchange returns the old value, so when two threads both time out with 28, the first
        // sees false and reports while the second sees true and stays silent. It runs only after
        // an unreachable code, as it would set the flag in any case.
        if (isUnreachableHostCode(code) && !fellBack_.exchange(true)) {
            TracePrintUtf8("[行情来源] 数据服务连不上(curl=%d), 改用%s\n", code, local_->describe().c_str());
            // Runs on the thread whose request failed, which may be a worker, so the callback must
            // not assume the UI thread.
            if (notice_) notice_("行情服务连不上, 改用本机的行情数据");
        }
        return result;
    }

    std::shared_ptr<MarketDataSource> http_;
    std::shared_ptr<MarketDataSource> local_;
    std::function<void(const std::string&)> notice_;
    // Goes from false to true once and is not set back: a host that returns later is not asked
    // again by this object.
    std::atomic<bool> fellBack_{false};
};

// The program's source: the choice between the HTTP client and the local service, made once.
class ProgramMarketDataSource final : public MarketDataSource {
public:
    ProgramMarketDataSource(std::function<std::shared_ptr<MarketDataSource>()> makeLocal,
                            std::function<void(const std::string&)> notice)
        : makeLocal_(std::move(makeLocal)), notice_(std::move(notice)) {}

    MarketDataSource& chosen() const {
        // Concurrent first callers wait here until the choice is made. makeLocal_ must not send a
        // request to this source, as that would enter call_once again on the same flag. If it
        // throws, the flag stays open and the next caller tries again.
        std::call_once(once_, [this] {
            // Built even when a host is configured, because the fallback needs it ready.
            std::shared_ptr<MarketDataSource> local = makeLocal_();
            // The address is read at this moment only; a host configured after the choice has no
            // effect on it.
            chosen_ = dataServiceBase().empty()
                          ? std::move(local)
                          : makeFallbackMarketDataSource(httpMarketDataSource(), std::move(local), notice_);
            // Uses chosen_ directly: describe() on this object would call chosen() from inside the
            // once block.
            TracePrintUtf8("[行情来源] 行情数据由%s提供\n", chosen_->describe().c_str());
        });
        return *chosen_;
    }

    std::string describe() const override {
        return chosen().describe();
    }
    // Like the other forwarded calls, this makes the choice if it is still open.
    bool servesThePlayedReplayOnly() const override { return chosen().servesThePlayedReplayOnly(); }
    std::optional<KlineBarSeries> fetchKlineBars(const std::string& contract, int periodCode, std::int64_t begin,
                                                 int exchangeKind) override {
        return chosen().fetchKlineBars(contract, periodCode, begin, exchangeKind);
    }
    bool fetchMarketSnapshots(const std::vector<std::string>& codes,
                              std::vector<tillerbay::MarketSnapshotRecord>& out) override {
        return chosen().fetchMarketSnapshots(codes, out);
    }
    bool fetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set) override {
        return chosen().fetchBacktestTicks(contract, beginDay, endDay, set);
    }

private:
    std::function<std::shared_ptr<MarketDataSource>()> makeLocal_;
    std::function<void(const std::string&)> notice_;
    mutable std::once_flag once_;
    mutable std::shared_ptr<MarketDataSource> chosen_;  // set once under once_
};

std::mutex g_sourceMutex;
std::shared_ptr<MarketDataSource> g_source;  // guarded by g_sourceMutex; null: the HTTP client

}  // namespace

std::shared_ptr<MarketDataSource> installMarketDataSource(std::shared_ptr<MarketDataSource> source) {
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    // The swap hands the previous source back through the parameter, so it is released by the
    // caller and not while the mutex is held.
    std::swap(g_source, source);
    return source;
}

std::shared_ptr<MarketDataSource> marketDataSource() {
    {
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        // The caller gets its own reference, which keeps the source alive through a running
        // request even if another one is installed meanwhile.
        if (g_source) return g_source;
    }
    return httpMarketDataSource();
}

std::shared_ptr<MarketDataSource> makeFallbackMarketDataSource(std::shared_ptr<MarketDataSource> http,
                                                               std::shared_ptr<MarketDataSource> local,
                                                               std::function<void(const std::string&)> notice) {
    return std::make_shared<FallbackMarketDataSource>(std::move(http), std::move(local), std::move(notice));
}

bool marketDataServesThePlayedReplayOnly() { return marketDataSource()->servesThePlayedReplayOnly(); }

void installProgramMarketDataSource(std::function<std::shared_ptr<MarketDataSource>()> makeLocal,
                                    std::function<void(const std::string&)> notice) {
    installMarketDataSource(std::make_shared<ProgramMarketDataSource>(std::move(makeLocal), std::move(notice)));
}

void decideMarketDataSource() {
    const std::shared_ptr<MarketDataSource> source = marketDataSource();
    // Another kind of source gives a null cast and nothing happens; a repeated call finds the once
    // flag set.
    if (const auto* program = dynamic_cast<const ProgramMarketDataSource*>(source.get())) program->chosen();
}

// A code added here makes the fallback source leave HTTP for the rest of its life on the first
// occurrence, so it should stand for a host that cannot be reached and not for a bad answer.
bool isUnreachableHostCode(int code) noexcept {
    switch (code) {
        case 5:   // proxy name not resolved
        case 6:   // host name not resolved
        case 7:   // no connection
        case 28:  // timed out
        case 35:  // TLS handshake failed
        case 60:  // peer certificate not trusted
            return true;
        default:
            return false;
    }
}

// Read it on the thread that made the request and before that thread's next one, which overwrites
// it.
int lastDataServiceTransportCode() noexcept { return t_lastTransportCode; }
void setLastDataServiceTransportCode(int code) noexcept { t_lastTransportCode = code; }

std::optional<KlineBarSeries> fetchKlineBars(const std::string& contract, int periodCode, std::int64_t begin,
                                             int exchangeKind) {
    return marketDataSource()->fetchKlineBars(contract, periodCode, begin, exchangeKind);
}

bool fetchMarketSnapshots(const std::vector<std::string>& codes, std::vector<tillerbay::MarketSnapshotRecord>& out) {
    return marketDataSource()->fetchMarketSnapshots(codes, out);
}

bool fetchBacktestTicks(const std::string& contract, int beginDay, int endDay, BacktestTickSet& set) {
    return marketDataSource()->fetchBacktestTicks(contract, beginDay, endDay, set);
}
