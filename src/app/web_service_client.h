#pragma once
// The maker's web service: the sign-in of the maker's user account (which hands out the web token)
// and the optional periodic upload of the active strategies as a compact JSON snapshot.
//
// Both requests run on front-end job threads, never on the UI thread: the sign-in window posts
// startWebSignIn and gets its answer on the job thread (it hands it to the UI thread itself); the
// upload triggers post strategySyncJob. Both go only to an https base with peer and host verification
// (the password digest and the token never travel in the clear) and neither body nor token is logged.
//
// Upload cycle: idle -> in flight (a trigger set strategySyncInFlight) -> idle (the job cleared it); at
// most one upload is in flight. Turning the upload off while one is in flight queues the clearing
// document behind it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

struct FutureStrategy;

// The program's version (requests carry it as "%.2f").
inline constexpr double DOVRICK_SYSTEM_VERSION = 1.8;

// The clearing document sent when the user turns the upload off.
inline constexpr const char* kStrategySyncClearDocument = "{\"ver\":1,\"accounts\":[]}";

// How the web-service code hands work on: by default a job of no owner in the front-end task registry.
// False when it was refused. Returns the previous poster.
using WebJobPoster = bool (*)(std::function<void()> job);
WebJobPoster setWebJobPoster(WebJobPoster poster) noexcept;

// --- sign-in ---

// 32 lower-case hexadecimal digits of the MD5 of the password as typed.
std::string passwordDigest(const std::string& password);

// POSTs the form to <auth base>/api/v1/auth/signin and returns the parsed reply, or null when the
// request failed, the base is not https, or the reply is empty or not JSON. Blocks up to about 10 s.
Json::Value webSignIn(const std::string& email, const std::string& passwordDigestHex);

// What the sign-in window shows and keeps of a reply.
struct SignInOutcome {
    bool ok = false;
    std::string message;  // UTF-8: "连接服务器失败!" or "登录失败: " + msg when not ok
    std::string userId, email, userName, mobile, token;
};
SignInOutcome interpretSignIn(const Json::Value& reply);

// Runs webSignIn as a job and calls `done` with the outcome on the job thread. False when the job
// could not be posted (`done` is then not called).
bool startWebSignIn(std::string email, std::string passwordDigestHex, std::function<void(SignInOutcome)> done);

// --- strategy snapshot ---

// The floating and closed profit of the client strategy map's latest summary of a strategy.
struct StrategyProfitSummary {
    double floatProfit = 0;
    double closeProfit = 0;
};

// What the snapshot reads of the client proxy and its strategy map.
class StrategySnapshotSource {
public:
    virtual ~StrategySnapshotSource() = default;
    // Account id -> display name (UTF-8) as the proxy lists them; empty without a proxy.
    virtual std::vector<std::pair<std::string, std::string>> accountNames() = 0;
    // Every strategy of the client strategy map in the map's order, taken under its lock.
    virtual std::vector<std::shared_ptr<const FutureStrategy>> strategies() = 0;
    virtual std::optional<StrategyProfitSummary> summaryOf(std::int64_t strategyId) = 0;
};

// Statuses that are uploaded (and listed by the strategy pane): 1 and 5 to 10.
bool isActiveStrategyStatus(std::int32_t status) noexcept;
std::vector<std::shared_ptr<const FutureStrategy>> listActiveClientStrategies(StrategySnapshotSource& source);

// The snapshot document: compact JSON with one line feed at the end. `generatedAt` empty: now, local.
std::string buildStrategySnapshot(StrategySnapshotSource& source, const std::string& generatedAt = {});

// POSTs the body to <auth base>/api/v1/strategy/sync?clientVer=1.80 with the web token. True when the
// parsed reply is an object whose "code" is the number 0; a failure is logged without the body.
bool uploadStrategySnapshot(const std::string& body);

// The upload's state and its three triggers.
class StrategySync {
public:
    explicit StrategySync(StrategySnapshotSource* source = nullptr) : source_(source) {}
    void setSource(StrategySnapshotSource* source) noexcept { source_ = source; }
    StrategySnapshotSource* source() const noexcept { return source_; }

    // The main frame's one-second tick: with the setting on and a token, at most every 60 s.
    void onTimerTick(std::int64_t nowSeconds, bool settingOn);
    void onSettingTurnedOff();
    void onSettingTurnedOn(std::int64_t nowSeconds);

    // The job: sends the clearing document (clear) or a fresh snapshot (without a source nothing is
    // built and that is logged), then any clearing document queued meanwhile, and ends the in-flight
    // state.
    void strategySyncJob(bool clear);

    bool inFlight() const noexcept { return inFlight_.load(); }
    std::int64_t lastSyncTime() const noexcept { return lastSyncTime_.load(); }

private:
    bool post(bool clear);

    StrategySnapshotSource* source_;
    std::atomic<bool> inFlight_{false};
    std::atomic<bool> pendingClear_{false};
    std::atomic<std::int64_t> lastSyncTime_{0};
};

// The process-wide upload state the main frame and the configuration pane use.
StrategySync& strategySync();
