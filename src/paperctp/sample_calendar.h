#pragma once
// The trading calendar of the sample market and the dating of its replay.
//
// The sample (scripts/gen_paper_ticks.py) is a few consecutive trading days of ticks plus earlier
// days of one-minute bars, described by its manifest paperctp/sample.json. The replay plays it as if
// it were happening now: the first tick day becomes the trading day the replay started on, the
// following ones the trading days after it, the history days the trading days before it.
//
// Trading days are Monday..Friday that are not market closures. The closures are the table of
// data/market_holidays.txt under the working directory (one yyyymmdd a line, '#' comments), read on
// first use, or the one given by setTradingHolidays. Dates are int yyyymmdd, clock times int hhmmss,
// all China time (UTC+8).
//
// Threads: every function is safe from any thread; a closures table is published whole.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace paperCTP {

// Replaces the closures table (ascending or not; sorted here).
void setTradingHolidays(std::vector<int> holidays);
// Reads a closures file into the table; on failure the table stays and `error` names the file, line
// and fault.
bool loadTradingHolidaysFile(const std::string& path, std::string& error);
bool isTradingDay(int ymd);
// The first trading day after / before `ymd` (which need not be a trading day itself).
int nextTradingDay(int ymd);
int previousTradingDay(int ymd);
// `ymd` moved by `count` trading days (negative: back); `ymd` itself for 0.
int shiftTradingDays(int ymd, int count);
// How many trading days `toYmd` lies after `fromYmd`: the trading days in (from, to], negative when
// `toYmd` is earlier (the trading days in (to, from]).
int tradingDaysBetween(int fromYmd, int toYmd);

struct SampleManifest {
  std::int64_t seed = 0;
  std::vector<int> historyDays;                         // ascending, all before the first tick day
  std::vector<std::pair<int, std::string>> tickDays;    // (trading day, file name), in play order
  std::vector<std::string> nightProducts;               // product codes with a night session
  std::string folder;                                   // the manifest's folder ("" = current)
  // The path of tick day k's file: the folder joined with its file name.
  std::string tickPath(std::size_t k) const;
};

// Reads sample.json. Days must be valid yyyymmdd values, strictly ascending, history days before the
// tick days, file names plain (no folder part); otherwise false with `error` saying what is wrong.
bool loadSampleManifest(const std::string& path, SampleManifest& out, std::string& error);

// Replay dating: the first tick day is replayed on `firstReplayDay`, tick day k on the k-th next
// trading day, history day j (the j-th before the first tick day) on the j-th previous trading day.
// 0 when `sampleYmd` is no sample day.
int replayDayOf(const SampleManifest& manifest, int sampleYmd, int firstReplayDay);
// The reverse: the sample day replayed on `replayYmd`, 0 when none is.
int sampleDayOf(const SampleManifest& manifest, int replayYmd, int firstReplayDay);

// The calendar date of a clock time of a trading day: night times (>= 20:00) lie on the previous
// trading day's date, times after midnight of a night session (< 04:00) on the calendar day after
// that, day times on the trading day itself.
int actionDayOf(int tradingDay, int hhmmss);
// The reverse: the trading day a moment (UTC seconds) belongs to. A night (from 20:00, and past
// midnight before 04:00) belongs to the first trading day after the evening it began on; a day time
// to its own date.
int tradingDayAt(std::int64_t utcSeconds);
// UTC seconds of a China-time calendar date and clock time.
std::int64_t chinaToUtcSeconds(int ymd, int hhmmss);

// Where the replay stands, for the market-data service: the replayed trading day, the sample day it
// plays and its index among the tick days, the last played tick's UTC seconds and ms (0 before the
// first tick), how many lines of the day's file the replay has read through that tick (a header and
// bad lines included; -1 when it does not say), and whether the last day has been played out. A file's
// times need not rise line by line (quotes of one second at .500 before another contract's .000), so
// the line count, when there is one, is what says which lines were played.
struct ReplayPosition {
  int sampleDayIndex = -1;
  int sampleDayCount = 0;
  int replayDay = 0;
  int sampleDay = 0;
  int firstReplayDay = 0;
  std::int64_t lastTickSecondsUtc = 0;
  int lastTickMs = 0;
  std::int64_t linesRead = -1;
  bool finished = false;
  // Begun again (the books started afresh, or a new run of the replay) and nothing played since:
  // every tick there is, the last one played too, is of the earlier run.
  bool begunAgain = false;
};
// Of the paper market-data adapter; {} when none runs.
ReplayPosition replayPosition();
// Set by the adapter that plays (`owner`): the day fields as a day starts or the replay ends, each
// played tick's time and line count (no lock). The position goes ({}) when its owner is destroyed.
void publishReplayPosition(const void* owner, const ReplayPosition& position);
void publishReplayTick(const void* owner, std::int64_t secondsUtc, int ms, std::int64_t linesRead = -1);
void clearReplayPosition(const void* owner);
// The replay begins again: the position reads begun again until the next tick played.
void markReplayBegunAgain();
// The tick files the adapter that plays (`owner`) replays, in play order; empty when none runs. They
// go with the position. Each publication is a new start of the replay, counted by `generation`.
void publishReplayFiles(const void* owner, std::vector<std::string> paths);
std::vector<std::string> replayFiles(std::uint64_t* generation = nullptr);

}  // namespace paperCTP
