/*
 * Reads the sample's tick files only as far as the paper replay has played them and keeps the
 * ticks per contract in memory. Each public query takes the mutex and calls catchUp, which
 * compares the replay's position with what was read, starts over if the replay restarted or went
 * back, and otherwise reads on from where the open files stand. Minute history is loaded on first
 * request for a code and lives in the same state, because its dates depend on the first replay
 * day. Queries return copies, so callers work on them without the lock.
 */
#include "chart/engine/series/sample_tick_store.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>

#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "paperctp/csv_profile.h"

namespace tillerbay {

namespace {

// Packs 09:30:15 as 93015; -1 marks a text that does not parse, which no real time can give.
int hhmmssOf(const char* updateTime) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(updateTime, "%d:%d:%d", &h, &m, &s) != 3) return -1;
    return h * 10000 + m * 100 + s;
}

// A night tick belongs to a trading day later than its calendar date, so the action day is worked
// out before converting to UTC.
std::int64_t utcMsOf(int tradingDay, int hhmmss, int ms) {
    return paperCTP::chinaToUtcSeconds(paperCTP::actionDayOf(tradingDay, hhmmss), hhmmss) * 1000 + ms;
}

}  // namespace

struct SampleTickStore::State {
    // A played tick file, read as a stream; without the replay's line count the line after its
    // position waits parsed.
    struct DayReader {
        // Stays open between calls, so each catch-up reads only the new lines.
        std::ifstream in;
        bool opened = false;
        bool done = false;
        // Set while tick and utcMs hold a parsed line that has not been handed to its contract
        // yet.
        bool pending = false;
        std::int64_t linesRead = 0;  // every line taken from the file, a header and bad ones included
        CThostFtdcDepthMarketDataField tick{};
        std::int64_t utcMs = 0;
    };
    struct ContractTicks {
        std::vector<SampleTick> ticks;
        SampleQuote latest;
        bool hasLatest = false;
        int lastDay = 0;
        // The running day volume of the last tick read, from which the next tick's own volume is
        // taken.
        std::int32_t lastVolume = 0;
    };

    paperCTP::SampleManifest manifest;
    bool ownFiles = false;               // the replay's own files stand for the manifest's days
    std::uint64_t filesGeneration = 0;   // of those files' publication
    int firstReplayDay = 0;
    std::vector<DayReader> days;
    std::map<std::string, ContractTicks, std::less<>> contracts;
    std::int64_t readUpToMs = 0;  // the replay position read so far
    std::int64_t readLines = -1;  // its line count, -1 when the replay gives none
    int readDayIndex = -1;
    std::map<std::string, std::vector<SampleMinuteBar>, std::less<>> history;  // dated for firstReplayDay
};

SampleTickStore::SampleTickStore(std::string folder, ReplayClock replayClock)
    : folder_(std::move(folder)), replayClock_(std::move(replayClock)) {}
SampleTickStore::~SampleTickStore() = default;

// The replay's own first day wins. Otherwise the day comes from the replay clock or, without one,
// from the present time in China; 0 means the time could not be broken down.
int sampleFirstReplayDay(const paperCTP::ReplayPosition& position, std::int64_t replayClock) {
    if (position.firstReplayDay > 0) return position.firstReplayDay;
    ZoneTime at{};
    if (!breakDownAtZone(replayClock > 0 ? replayClock : nowSeconds(), 28800, &at)) return 0;
    const int ymd = at.year * 10000 + at.month * 100 + at.day;
    // From 20:00 on, a replay clock stands in the night session of the next trading day: Monday
    // 20:30 gives Tuesday when that is a trading day, Monday 10:00 gives Monday. The present time
    // does not get this shift.
    if (replayClock > 0 && at.hour >= 20) return paperCTP::nextTradingDay(ymd);
    return paperCTP::isTradingDay(ymd) ? ymd : paperCTP::nextTradingDay(ymd);
}

// On failure the output arguments may already be partly written, so callers must use them only
// after true.
bool parseHistoryMinuteLine(const std::string& line, int& tradingDay, int& hhmm, SampleMinuteBar& bar) {
    int hour = 0, minute = 0;
    long long volume = 0, openInterest = 0;
    char tail = 0;
    const int n = std::sscanf(line.c_str(), "%d,%d:%d,%lf,%lf,%lf,%lf,%lld,%lld%c", &tradingDay, &hour, &minute,
                              &bar.open, &bar.high, &bar.low, &bar.close, &volume, &openInterest, &tail);
    // The tenth conversion catches trailing text. Files are opened in binary mode, so a carriage
    // return may remain and is accepted; any other character rejects the line.
    if (n != 9 && !(n == 10 && (tail == '\r' || tail == '\n'))) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || tradingDay < 19700101 || volume < 0) return false;
    // Written as a negated chain so that a NaN price, for which every comparison is false, is
    // rejected too.
    if (!(bar.low <= bar.open && bar.open <= bar.high && bar.low <= bar.close && bar.close <= bar.high)) return false;
    hhmm = hour * 100 + minute;
    bar.volume = volume > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(volume);
    return true;
}

// Call with mutex_ held. Returns false only when neither a manifest nor replay files are to be
// had; state_ then stays empty and the next call tries again.
bool SampleTickStore::catchUp() {
    const paperCTP::ReplayPosition position = paperCTP::replayPosition();
    const int first = sampleFirstReplayDay(position, position.firstReplayDay > 0 || !replayClock_ ? 0 : replayClock_());
    const std::int64_t limitMs = position.lastTickSecondsUtc * 1000 + position.lastTickMs;
    // The lines of the day's file the replay has read, when it says: a file's times need not rise
    // line by line, so a time alone would stop at a later line that comes before played ones.
    const bool counted = position.linesRead >= 0;
    // A finished replay ranks after every day index, so a later position inside day 0 counts as
    // going back and resets the state.
    const int dayIndex = position.finished ? std::numeric_limits<int>::max() : position.sampleDayIndex;
    // Another replay (another first day, a position behind what was read, or, for the replay's own
    // files, another start of it): start over.
    std::uint64_t filesGeneration = 0;
    const std::vector<std::string> played = paperCTP::replayFiles(&filesGeneration);
    // On the same day, line counts are compared when both positions have them, and times
    // otherwise. Already read ticks cannot be taken back one by one, so the whole state goes,
    // history included.
    if (state_ && (state_->firstReplayDay != first || dayIndex < state_->readDayIndex ||
                   (dayIndex == state_->readDayIndex &&
                    (counted && state_->readLines >= 0 ? position.linesRead < state_->readLines
                                                       : limitMs < state_->readUpToMs)) ||
                   (state_->ownFiles && state_->filesGeneration != filesGeneration))) {
        state_.reset();
    }
    if (!state_) {
        // Built apart and stored only once complete, so a failed load never leaves a half-filled
        // state.
        auto state = std::make_unique<State>();
        std::string error;
        if (!paperCTP::loadSampleManifest(folder_ + "/sample.json", state->manifest, error)) {
            // Without the sample's manifest the files the replay plays are the days (no earlier bars):
            // a file chosen in the replay pane charts as it plays.
            if (played.empty()) {
                static std::atomic<bool> reported{false};
                if (!reported.exchange(true)) TracePrintUtf8("[本地行情] 样本清单读不出: %s\n", error.c_str());
                return false;
            }
            state->manifest = paperCTP::SampleManifest{};
            for (const std::string& path : played) state->manifest.tickDays.emplace_back(0, path);
            state->ownFiles = true;
            state->filesGeneration = filesGeneration;
        }
        state->firstReplayDay = first;
        state->days.resize(state->manifest.tickDays.size());
        TracePrintUtf8("[本地行情] 样本 %s: 首个回放日 %d, 历史 %zu 天, tick %zu 天\n", folder_.c_str(), first,
                       state->manifest.historyDays.size(), state->manifest.tickDays.size());
        state_ = std::move(state);
    }
    State& s = *state_;
    const int dayCount = static_cast<int>(s.days.size());
    // With the replay in file 2, files 0 and 1 are read to their end and file 2 only up to the
    // position. Once finished, all files are read whole.
    const int lastFull = position.finished ? dayCount - 1 : position.sampleDayIndex - 1;
    const paperCTP::CsvMapping mapping = paperCTP::builtInCsvProfile().mapping;
    for (int k = 0; k < dayCount && k <= std::max(lastFull, position.sampleDayIndex); ++k) {
        State::DayReader& day = s.days[static_cast<std::size_t>(k)];
        if (day.done) continue;
        const bool whole = k <= lastFull;
        if (!day.opened) {
            day.opened = true;
            day.in.open(s.manifest.tickPath(static_cast<std::size_t>(k)), std::ios::binary);
            if (!day.in) {
                TracePrintUtf8("[本地行情] 打不开 tick 文件 %s\n", s.manifest.tickPath(static_cast<std::size_t>(k)).c_str());
                day.done = true;
                continue;
            }
        }
        // The trading day follows from the file's place in the list, not from the date in the
        // manifest: file k plays k trading days after the first.
        const int tradingDay = paperCTP::shiftTradingDays(s.firstReplayDay, k);
        std::string line;
        while (true) {
            if (!day.pending) {
                if (!whole && counted && day.linesRead >= position.linesRead) break;  // not played yet
                if (!std::getline(day.in, line)) {
                    day.done = true;
                    break;
                }
                // Counted before parsing, so header and unreadable lines use up the replay's line
                // count as well.
                ++day.linesRead;
                if (!paperCTP::parseCsvTickLine(line.c_str(), day.tick, tradingDay, mapping)) continue;
                const int hms = hhmmssOf(day.tick.UpdateTime);
                if (hms < 0) continue;
                std::snprintf(day.tick.ActionDay, sizeof day.tick.ActionDay, "%d", paperCTP::actionDayOf(tradingDay, hms));
                day.utcMs = utcMsOf(tradingDay, hms, day.tick.UpdateMillisec);
                day.pending = true;
            }
            // The line has already left the stream, so it stays pending and is tested again on the
            // next call instead of being lost.
            if (!whole && !counted && day.utcMs > limitMs) break;  // not played yet
            day.pending = false;
            State::ContractTicks& c = s.contracts[day.tick.InstrumentID];
            SampleTick t;
            t.utcMs = day.utcMs;
            t.last = day.tick.LastPrice;
            t.bid = day.tick.BidPrice1;
            t.ask = day.tick.AskPrice1;
            t.bidVolume = day.tick.BidVolume1;
            t.askVolume = day.tick.AskVolume1;
            t.tradingDay = tradingDay;
            // Packed as HHMMSS followed by milliseconds: 09:30:15.500 gives 93015500, which fits
            // 32 bits even at the end of the day.
            t.timeOfDay = hhmmssOf(day.tick.UpdateTime) * 1000 + day.tick.UpdateMillisec;
            const std::int32_t cumulative = day.tick.Volume;
            // The file carries the day's running total. Totals 100 and then 130 on one day give
            // 100 and 30; a new trading day or a lower total starts again from the full figure.
            t.volume = c.lastDay == tradingDay && cumulative >= c.lastVolume ? cumulative - c.lastVolume : cumulative;
            c.lastDay = tradingDay;
            c.lastVolume = cumulative;
            c.ticks.push_back(t);
            // The latest quote is the last line read, even if its time is earlier than that of a
            // line before it.
            c.latest.tick = day.tick;
            c.latest.utcMs = day.utcMs;
            c.hasLatest = true;
        }
    }
    // Remembered for the restart test of the next call; -1 lines makes that test fall back to
    // times.
    s.readDayIndex = dayIndex;
    s.readUpToMs = limitMs;
    s.readLines = counted ? position.linesRead : -1;
    return true;
}

bool SampleTickStore::available() {
    std::lock_guard<std::mutex> lock(mutex_);
    return catchUp();
}

std::vector<SampleMinuteBar> SampleTickStore::historyBars(const std::string& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!catchUp()) return {};
    State& s = *state_;
    auto found = s.history.find(code);
    if (found != s.history.end()) return found->second;
    // The entry is made before the code and file are checked, so a refused code or a missing file
    // is remembered as empty and not tried again until the state is reset.
    std::vector<SampleMinuteBar>& bars = s.history[code];
    // Contract codes name files only when they are plain.
    for (char c : code)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return {};
    std::ifstream in(folder_ + "/history_m1/" + code + ".csv", std::ios::binary);
    std::string line;
    int badLines = 0;
    while (std::getline(in, line)) {
        int day = 0, hhmm = 0;
        SampleMinuteBar bar;
        if (!parseHistoryMinuteLine(line, day, hhmm, bar)) {
            ++badLines;
            continue;
        }
        const int replayDay = paperCTP::replayDayOf(s.manifest, day, s.firstReplayDay);
        // A day that maps to no replay day is passed over without counting as a bad line.
        if (replayDay == 0) continue;
        const int hhmmss = hhmm * 100;
        bar.tradingDay = replayDay;
        // utcStart is the minute's first second, dated by the calendar day on which that minute of
        // the trading day falls.
        bar.utcStart = paperCTP::chinaToUtcSeconds(paperCTP::actionDayOf(replayDay, hhmmss), hhmmss);
        bars.push_back(bar);
    }
    if (badLines > 0) TracePrintUtf8("[本地行情] %s 的历史分钟线有 %d 行读不出, 已跳过\n", code.c_str(), badLines);
    return bars;
}

std::vector<SampleTick> SampleTickStore::playedTicks(const std::string& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!catchUp()) return {};
    const auto found = state_->contracts.find(code);
    return found == state_->contracts.end() ? std::vector<SampleTick>{} : found->second.ticks;
}

// Quotes follow the order of the codes, and codes without a played tick are skipped, so positions
// in the two lists need not agree.
std::vector<SampleQuote> SampleTickStore::latestQuotes(const std::vector<std::string>& codes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SampleQuote> out;
    if (!catchUp()) return out;
    for (const std::string& code : codes) {
        const auto found = state_->contracts.find(code);
        if (found != state_->contracts.end() && found->second.hasLatest) out.push_back(found->second.latest);
    }
    return out;
}

}  // namespace tillerbay
