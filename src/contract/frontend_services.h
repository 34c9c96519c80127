#pragma once

// What the contract helpers need of the front end's client proxy and of the application. Both live
// above this library; they install their implementations at start-up (and remove them at shut-down),
// and the helpers treat a missing service as "not available": no proxy, no snapshots, no job thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

struct QKTick;

namespace tillerbay {

class ZRContract;

// One market snapshot of the data service: the first 288 bytes of a record of its snapshot frame
// (little-endian; a longer record of a newer service carries more after them).
struct MarketSnapshotRecord {
    char code[32] = {};  // at most 31 characters
    char reserved32_[8] = {};
    int32_t timeOfDay = 0;  // seconds since midnight
    char reserved44_[4] = {};
    double lastPrice = 0.0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    char reserved80_[8] = {};
    double preClosePrice = 0.0;
    double preSettlementPrice = 0.0;
    double furtherPrice = 0.0;  // carried into the quote cache's tick unchanged
    double upperLimitPrice = 0.0;
    double lowerLimitPrice = 0.0;
    double furtherQuantity = 0.0;  // carried into the quote cache's tick as an integer
    double openInterest = 0.0;     // used as an integer
    double turnover = 0.0;
    double furtherValue = 0.0;  // carried into the quote cache's tick unchanged
    int32_t volume = 0;
    char reserved164_[4] = {};
    double bidPrice = 0.0;  // bid price 1
    double bidPrices2To5[4] = {};
    double askPrice = 0.0;  // ask price 1
    double askPrices2To5[4] = {};
    int32_t bidVolumes[5] = {};
    int32_t askVolumes[5] = {};
};
static_assert(offsetof(MarketSnapshotRecord, timeOfDay) == 40);
static_assert(offsetof(MarketSnapshotRecord, lastPrice) == 48);
static_assert(offsetof(MarketSnapshotRecord, preClosePrice) == 88);
static_assert(offsetof(MarketSnapshotRecord, furtherValue) == 152);
static_assert(offsetof(MarketSnapshotRecord, volume) == 160);
static_assert(offsetof(MarketSnapshotRecord, bidPrice) == 168);
static_assert(offsetof(MarketSnapshotRecord, askPrice) == 208);
static_assert(offsetof(MarketSnapshotRecord, bidVolumes) == 248);
static_assert(offsetof(MarketSnapshotRecord, askVolumes) == 268);
static_assert(sizeof(MarketSnapshotRecord) == 288);
static_assert(std::is_trivially_copyable_v<MarketSnapshotRecord>);

// The notice record posted with message 0xC00 to the window that shows notices; the receiver frees
// it (a sender whose post fails frees it itself).
struct UiNotice {
    int64_t time = 0;         // local wall-clock seconds since 1970 of posting
    int32_t level = 0;        // 0 debug, 1 info, 2 warning, 3 error
    char levelWord[32] = {};  // filled only by the log output pane for lines read from a log file
    char text[1024] = {};     // GBK, NUL-terminated, at most 1023 bytes
};
inline constexpr uint32_t kUiNoticeMessage = 0xC00;

// The part of the client proxy the contract helpers use.
class ContractClientProxy {
public:
    virtual ~ContractClientProxy() = default;
    // Asks the back end for the legs of a combination (command 600) and blocks up to the time-out;
    // on an answer with a combination it fills the descriptor's names, class, underlying, exchange
    // and legs; otherwise the descriptor stays as it was.
    virtual void loadMultilegCombination(ZRContract& contract, int timeoutSeconds) = 0;
    // The latest tick of a code of an exchange kind known to the proxy; false when none.
    virtual bool findContract(uint32_t exchangeType, const char* code, QKTick& out) = 0;
    // Whether the proxy has a window to post notices to.
    virtual bool hasWindow() const = 0;
    // Posts a notice to the proxy's window (message 0xC00); the window takes it over.
    virtual void postNotice(std::unique_ptr<UiNotice> notice) = 0;
};

// The client proxy, or null while it does not exist (before start-up, after shut-down).
void installContractClientProxy(ContractClientProxy* proxy) noexcept;
ContractClientProxy* contractClientProxy() noexcept;

// Services of the application shell.
struct ContractAppServices {
    // Downloads snapshots of the codes (one call per batch of codes); true when at least one arrived.
    std::function<bool(const std::vector<std::string>& codes, std::vector<MarketSnapshotRecord>& out)>
        fetchMarketSnapshots;
    // Hands a job to the front-end task registry; false when it refuses (shut-down).
    std::function<bool(std::function<void()> job)> postFrontendTask;
    // Loads (or refreshes) the bar series of a descriptor from the K-line cache and the data service.
    std::function<void(ZRContract& contract, int32_t period, uint8_t refresh)> loadKlineSeries;
    // The configured annual interest rate of the synthetic forward ("option_interest_rate").
    std::function<double()> optionInterestRate;
};

// Installs the application's services (empty members mean "not available"); thread-safe.
void installContractAppServices(ContractAppServices services);
ContractAppServices contractAppServices();

inline constexpr double kDefaultOptionInterestRate = 0.02;

} // namespace tillerbay
