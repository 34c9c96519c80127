#pragma once
// What the paper CTP's sample market holds for the local market-data service: the earlier one-minute
// bars of each contract (paperctp/history_m1/<code>.csv) and the ticks of the recorded tick days
// (paperctp/ticks_YYYYMMDD.csv, listed by paperctp/sample.json; without it, the files the replay plays),
// dated as the replay dates them.
//
// Only what the replay has played is ever handed out: the tick files are read as a stream, in play
// order, up to the replay's position (paperCTP::replayPosition()): as many lines of the day's file as
// the replay has read, or, when it does not count them, up to the first line later than its last
// tick's time; never beyond it. Each line is read once and kept as a small record per contract. A
// replay that starts again (another first replay day, or a position behind what was read) drops what
// was read and reads from the start.
//
// Times: UTC seconds. A tick's calendar day is paperCTP::actionDayOf its replay trading day, so the
// night session comes before the day session of the same trading day. A history bar's time is the
// start of its minute on that same calendar.
//
// Threads: every operation takes the store's mutex; the results are copies.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "paperctp/sample_calendar.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace tillerbay {

// One played tick of a contract, as the bars and the back-test ticks need it.
struct SampleTick {
    std::int64_t utcMs = 0;      // milliseconds since 1970
    double last = 0;
    double bid = 0;
    double ask = 0;
    std::int32_t volume = 0;     // since the contract's previous tick of the trading day
    std::int32_t bidVolume = 0;
    std::int32_t askVolume = 0;
    std::int32_t tradingDay = 0; // the replay trading day (YYYYMMDD)
    std::int32_t timeOfDay = 0;  // HHMMSSmmm on the China clock
};

// One earlier one-minute bar, its time the start of the minute.
struct SampleMinuteBar {
    std::int64_t utcStart = 0;
    std::int32_t tradingDay = 0;  // the replay trading day (YYYYMMDD)
    double open = 0, high = 0, low = 0, close = 0;
    std::int32_t volume = 0;
};

// The latest played tick of a contract as the file holds it (open, high, low, settlement, limits...).
struct SampleQuote {
    CThostFtdcDepthMarketDataField tick{};
    std::int64_t utcMs = 0;
};

class SampleTickStore {
public:
    // Where a replay that publishes no position stands: seconds since 1970, 0 when unknown.
    using ReplayClock = std::function<std::int64_t()>;
    // `folder`: the sample's folder, holding sample.json (the program's data/paperctp).
    explicit SampleTickStore(std::string folder, ReplayClock replayClock = nullptr);
    ~SampleTickStore();
    SampleTickStore(const SampleTickStore&) = delete;
    SampleTickStore& operator=(const SampleTickStore&) = delete;

    const std::string& folder() const noexcept { return folder_; }

    // False while the manifest is missing or unreadable (it is looked for again on the next call).
    bool available();
    // The earlier bars of a contract (empty when it has none), dated for the current replay.
    std::vector<SampleMinuteBar> historyBars(const std::string& code);
    // The played ticks of a contract, in play order.
    std::vector<SampleTick> playedTicks(const std::string& code);
    // The latest played tick of each contract asked for that has one.
    std::vector<SampleQuote> latestQuotes(const std::vector<std::string>& codes);

private:
    struct State;
    // With the mutex held: the manifest loaded and the played part read up to the replay's position.
    bool catchUp();

    std::string folder_;
    ReplayClock replayClock_;
    std::mutex mutex_;
    std::unique_ptr<State> state_;  // guarded by mutex_
};

// The trading day the replay is dated from: the position's first replay day; else the trading day of
// `replayClock` (a replay that publishes no position; from 20:00 on the next trading day); else (no
// replay runs) the trading day of today's China date.
int sampleFirstReplayDay(const paperCTP::ReplayPosition& position, std::int64_t replayClock = 0);

// A history line "YYYYMMDD,HH:MM,open,high,low,close,volume,open_interest"; false for another line.
bool parseHistoryMinuteLine(const std::string& line, int& tradingDay, int& hhmm, SampleMinuteBar& bar);

}  // namespace tillerbay
