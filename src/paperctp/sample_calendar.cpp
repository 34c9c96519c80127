/*
 * Answers which dates are trading days, maps the days of a recorded sample onto replay days, and
 * holds the latest published position of the replay. Date arithmetic walks day numbers against a
 * sorted closures table, reached through an atomic pointer and loaded at first use if none was
 * set. The position and file list belong to one owner at a time under a mutex, while the values
 * that change with each tick are atomics, so publishing a tick takes no lock. An owner has to
 * publish a position or its files before its ticks are accepted.
 */
#include "paperctp/sample_calendar.h"

#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>

#include "paperctp/paper_dates.h"

namespace paperCTP {

namespace {

using HolidayTable = std::vector<int>;

// Every table published stays alive, so a reader holding an older one is safe.
std::mutex g_tablesMutex;
std::vector<std::unique_ptr<const HolidayTable>> g_tables;  // guarded by g_tablesMutex
std::atomic<const HolidayTable*> g_current{nullptr};

// Sorting comes first because lookups use a binary search. The release store follows the finished
// table, so a reader that acquires the pointer sees its whole contents.
void publish(HolidayTable table) {
  std::sort(table.begin(), table.end());
  std::lock_guard<std::mutex> lock(g_tablesMutex);
  g_tables.push_back(std::make_unique<const HolidayTable>(std::move(table)));
  g_current.store(g_tables.back().get(), std::memory_order_release);
}

// A caller that takes the reference once counts against one table throughout, even if another is
// published meanwhile.
const HolidayTable& currentTable() {
  static std::once_flag defaultLoad;
  std::call_once(defaultLoad, [] {
    if (g_current.load(std::memory_order_acquire) != nullptr) return;
    std::string error;
    // A missing file leaves every weekday a trading day.
    if (!loadTradingHolidaysFile("data/market_holidays.txt", error)) publish({});
  });
  // Not null here: a successful load publishes its own table, and a failed one, malformed files
  // included, is followed by the empty table.
  return *g_current.load(std::memory_order_acquire);
}

// The date must survive conversion to a day number and back, which is how a day such as 20230230
// is refused without a table of month lengths.
bool validYmd(int ymd) {
  const int month = ymd / 100 % 100;
  const int day = ymd % 100;
  if (ymd < 19700101 || ymd > 99991231 || month < 1 || month > 12 || day < 1) return false;
  return dayNumberToYmd(ymdToDayNumber(ymd)) == ymd;
}

// 0 is Sunday and 6 is Saturday. Day 2 gives (2 + 4) % 7 = 6, a Saturday; the added 7 keeps day
// numbers before 1970 in range, so day -5 also gives 6.
bool weekday(int64_t dayNumber) {
  const int w = static_cast<int>(((dayNumber + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  return w != 0 && w != 6;
}

bool tradingDayNumber(int64_t dayNumber, const HolidayTable& table) {
  return weekday(dayNumber) && !std::binary_search(table.begin(), table.end(), dayNumberToYmd(dayNumber));
}

std::mutex g_positionMutex;
const void* g_positionOwner = nullptr;  // guarded by g_positionMutex
ReplayPosition g_position;              // guarded by g_positionMutex; its tick time is g_lastTickMs
std::vector<std::string> g_files;       // guarded by g_positionMutex
std::uint64_t g_filesGeneration = 0;    // guarded by g_positionMutex
// A copy of g_positionOwner that publishReplayTick can check without the mutex.
std::atomic<const void*> g_tickOwner{nullptr};
std::atomic<std::int64_t> g_lastTickMs{0};  // UTC ms of the owner's last played tick
std::atomic<std::int64_t> g_linesRead{-1};  // the lines of its day's file read through that tick
std::atomic<bool> g_begunAgain{false};      // nothing played since the replay began again

// With g_positionMutex held: `owner` publishes from now on, what another owner published goes.
void takePositionOwnership(const void* owner) {
  // The same owner publishing again keeps its tick time and files; only a change of owner resets
  // them.
  if (g_positionOwner == owner) return;
  g_positionOwner = owner;
  g_tickOwner.store(owner, std::memory_order_release);
  g_lastTickMs.store(0, std::memory_order_release);
  g_linesRead.store(-1, std::memory_order_release);
  g_position = ReplayPosition{};
  g_files.clear();
}

}  // namespace

void setTradingHolidays(std::vector<int> holidays) { publish(std::move(holidays)); }

// The first bad line fails the whole load. As publishing comes last, the table in use then stays
// as it was.
bool loadTradingHolidaysFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "closures file " + path + " does not open";
    return false;
  }
  HolidayTable table;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::string text = line.substr(first);
    // Checking for exactly eight digits first means std::stoi can neither throw nor overflow. A
    // remark after a date makes the text longer and is refused.
    const bool digits =
        text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int ymd = digits ? std::stoi(text) : 0;
    if (!digits || !validYmd(ymd)) {
      error = path + ":" + std::to_string(lineNumber) + ": \"" + text + "\" is not a yyyymmdd date";
      return false;
    }
    table.push_back(ymd);
  }
  publish(std::move(table));
  return true;
}

bool isTradingDay(int ymd) { return validYmd(ymd) && tradingDayNumber(ymdToDayNumber(ymd), currentTable()); }

// Only trading days stepped onto are counted, so the start may be a closed day. Without closures,
// Saturday 20240106 shifted by 1 gives Monday 20240108 and by -1 Friday 20240105; a count of 0
// leaves it on Saturday.
int shiftTradingDays(int ymd, int count) {
  const HolidayTable& table = currentTable();
  int64_t day = ymdToDayNumber(ymd);
  const int step = count < 0 ? -1 : 1;
  for (int left = count < 0 ? -count : count; left > 0;) {
    day += step;
    if (tradingDayNumber(day, table)) --left;
  }
  return dayNumberToYmd(day);
}

// Counts the trading days after the earlier date up to and including the later one, negated when
// going back. Without closures, Friday 20240105 to Monday 20240108 is 1, the reverse is -1, and
// Friday to Saturday is 0.
int tradingDaysBetween(int fromYmd, int toYmd) {
  if (toYmd == fromYmd) return 0;
  const HolidayTable& table = currentTable();
  const bool forward = toYmd > fromYmd;
  const int64_t first = ymdToDayNumber(forward ? fromYmd : toYmd), last = ymdToDayNumber(forward ? toYmd : fromYmd);
  int count = 0;
  for (int64_t day = first + 1; day <= last; ++day)
    if (tradingDayNumber(day, table)) ++count;
  return forward ? count : -count;
}

int nextTradingDay(int ymd) { return shiftTradingDays(ymd, 1); }
int previousTradingDay(int ymd) { return shiftTradingDays(ymd, -1); }

std::string SampleManifest::tickPath(std::size_t k) const {
  if (k >= tickDays.size()) return std::string();
  // Without a folder the name is returned as it is; joining would put a slash in front and make
  // the path absolute.
  if (folder.empty()) return tickDays[k].second;
  return folder + "/" + tickDays[k].second;
}

// Works on a local manifest that is moved to out only at the end, so a failure leaves out
// untouched and gives the reason in error.
bool loadSampleManifest(const std::string& path, SampleManifest& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "sample manifest " + path + " does not open";
    return false;
  }
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
    error = "sample manifest " + path + " is not a JSON object";
    return false;
  }
  SampleManifest m;
  const auto fail = [&](const std::string& what) {
    error = "sample manifest " + path + ": " + what;
    return false;
  };
  if (root.isMember("seed")) {
    if (!root["seed"].isIntegral()) return fail("\"seed\" is not an integer");
    m.seed = root["seed"].asInt64();
  }
  // Shared by both lists: days must strictly increase across them, so the first tick day comes
  // after the last history day and no day repeats. The day mappings rely on this order.
  int last = 0;
  const auto dayOf = [&](const Json::Value& v, int& ymd) {
    if (!v.isInt() || !validYmd(v.asInt())) return false;
    ymd = v.asInt();
    if (ymd <= last) return false;
    last = ymd;
    return true;
  };
  // A missing key reads as null, which is accepted here, and the loop over it then runs zero
  // times.
  const Json::Value& history = root["history_days"];
  if (!history.isNull() && !history.isArray()) return fail("\"history_days\" is not a list");
  for (const Json::Value& v : history) {
    int ymd = 0;
    if (!dayOf(v, ymd)) return fail("history day " + v.toStyledString() + " is no yyyymmdd date after the one before");
    m.historyDays.push_back(ymd);
  }
  const Json::Value& ticks = root["tick_days"];
  if (!ticks.isArray() || ticks.empty()) return fail("\"tick_days\" is missing or empty");
  for (const Json::Value& v : ticks) {
    int ymd = 0;
    if (!v.isObject() || !dayOf(v["day"], ymd)) return fail("a tick day is no yyyymmdd date after the one before");
    const Json::Value& file = v["file"];
    // tickPath joins the name to the folder unaltered, so separators and the two dot names are
    // refused to keep the file in the manifest's own folder.
    if (!file.isString() || file.asString().empty() || file.asString().find_first_of("/\\") != std::string::npos ||
        file.asString() == "." || file.asString() == "..")
      return fail("tick day " + std::to_string(ymd) + " has no plain file name");
    m.tickDays.emplace_back(ymd, file.asString());
  }
  const Json::Value& night = root["night_products"];
  if (!night.isNull() && !night.isArray()) return fail("\"night_products\" is not a list");
  for (const Json::Value& v : night) {
    if (!v.isString()) return fail("a night product is not a text");
    m.nightProducts.push_back(v.asString());
  }
  const std::size_t slash = path.find_last_of("/\\");
  m.folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  out = std::move(m);
  return true;
}

// Tick day k falls k trading days after firstReplayDay, and history counts back from its end: of
// three history days the last lands one trading day before and the first three before. A day in
// neither list gives 0.
int replayDayOf(const SampleManifest& manifest, int sampleYmd, int firstReplayDay) {
  for (std::size_t k = 0; k < manifest.tickDays.size(); ++k)
    if (manifest.tickDays[k].first == sampleYmd) return shiftTradingDays(firstReplayDay, static_cast<int>(k));
  const auto& h = manifest.historyDays;
  const auto it = std::find(h.begin(), h.end(), sampleYmd);
  if (it == h.end()) return 0;
  return shiftTradingDays(firstReplayDay, -static_cast<int>(h.end() - it));
}

// Reverses replayDayOf by trying each index until the shifted day matches, so both follow the same
// closures. A date beyond either end of the lists gives 0.
int sampleDayOf(const SampleManifest& manifest, int replayYmd, int firstReplayDay) {
  if (replayYmd >= firstReplayDay) {
    for (std::size_t k = 0; k < manifest.tickDays.size(); ++k)
      if (shiftTradingDays(firstReplayDay, static_cast<int>(k)) == replayYmd) return manifest.tickDays[k].first;
    return 0;
  }
  const auto& h = manifest.historyDays;
  for (std::size_t j = 1; j <= h.size(); ++j)
    if (shiftTradingDays(firstReplayDay, -static_cast<int>(j)) == replayYmd) return h[h.size() - j];
  return 0;
}

// For Monday 20240108 without closures, 210000 gives Friday 20240105, 013000 gives Saturday
// 20240106 and 093000 gives Monday itself. The early hours follow the previous trading day, not
// the calendar day before tradingDay.
int actionDayOf(int tradingDay, int hhmmss) {
  if (hhmmss >= 200000) return previousTradingDay(tradingDay);
  if (hhmmss < 40000) return dayNumberToYmd(ymdToDayNumber(previousTradingDay(tradingDay)) + 1);
  return tradingDay;
}

int tradingDayAt(std::int64_t utcSeconds) {
  const std::int64_t china = utcSeconds + 8 * 3600;
  // Rounds down before 1970 too, where plain division would round towards zero: -1 gives day -1
  // and second 86399.
  const std::int64_t dayNumber = china >= 0 ? china / 86400 : (china - 86399) / 86400;
  const std::int64_t secondOfDay = china - dayNumber * 86400;
  // Friday 21:00 and Saturday 01:30 in China both give Monday when there are no closures. Between
  // 04:00 and 20:00 the calendar date is returned without asking whether it is a trading day.
  if (secondOfDay >= 20 * 3600) return nextTradingDay(dayNumberToYmd(dayNumber));
  if (secondOfDay < 4 * 3600) return nextTradingDay(dayNumberToYmd(dayNumber - 1));
  return dayNumberToYmd(dayNumber);
}

// 093000 is 34200 seconds, less 28800 for UTC+8 leaves 5400, which is 01:30 UTC on the same date.
std::int64_t chinaToUtcSeconds(int ymd, int hhmmss) {
  const int64_t seconds = hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
  return ymdToDayNumber(ymd) * 86400 + seconds - 8 * 3600;
}

// The tick fields come from the atomics because ticks do not update g_position. The lock holds off
// a change of owner, but not a tick.
ReplayPosition replayPosition() {
  std::lock_guard<std::mutex> lock(g_positionMutex);
  if (g_positionOwner == nullptr) return {};
  ReplayPosition p = g_position;
  const std::int64_t ms = g_lastTickMs.load(std::memory_order_acquire);
  p.lastTickSecondsUtc = ms / 1000;
  p.lastTickMs = static_cast<int>(ms % 1000);
  p.linesRead = g_linesRead.load(std::memory_order_acquire);
  p.begunAgain = g_begunAgain.load(std::memory_order_acquire);
  return p;
}

void publishReplayPosition(const void* owner, const ReplayPosition& position) {
  std::lock_guard<std::mutex> lock(g_positionMutex);
  takePositionOwnership(owner);
  g_position = position;
  // A position without a tick time leaves the last tick's time standing, while the line count is
  // replaced either way.
  if (position.lastTickSecondsUtc != 0)
    g_lastTickMs.store(position.lastTickSecondsUtc * 1000 + position.lastTickMs, std::memory_order_release);
  g_linesRead.store(position.linesRead, std::memory_order_release);
}

void publishReplayTick(const void* owner, std::int64_t secondsUtc, int ms, std::int64_t linesRead) {
  if (g_tickOwner.load(std::memory_order_acquire) != owner) return;
  g_lastTickMs.store(secondsUtc * 1000 + ms, std::memory_order_release);
  g_linesRead.store(linesRead, std::memory_order_release);
  // Reading before storing spares the usual tick a write; the first tick after
  // markReplayBegunAgain clears the flag.
  if (g_begunAgain.load(std::memory_order_relaxed)) g_begunAgain.store(false, std::memory_order_release);
}

void markReplayBegunAgain() { g_begunAgain.store(true, std::memory_order_release); }

void clearReplayPosition(const void* owner) {
  std::lock_guard<std::mutex> lock(g_positionMutex);
  // A late call from an owner already replaced must not wipe what the present owner has published.
  if (g_positionOwner != owner) return;
  g_positionOwner = nullptr;
  g_tickOwner.store(nullptr, std::memory_order_release);
  g_position = ReplayPosition{};
  g_lastTickMs.store(0, std::memory_order_release);
  g_linesRead.store(-1, std::memory_order_release);
  g_begunAgain.store(false, std::memory_order_release);
  g_files.clear();
}

// Takes ownership as well, so files may be published before any position.
void publishReplayFiles(const void* owner, std::vector<std::string> paths) {
  std::lock_guard<std::mutex> lock(g_positionMutex);
  takePositionOwnership(owner);
  g_files = std::move(paths);
  ++g_filesGeneration;
}

// The generation is read under the same lock as the list, so the two belong together; a caller may
// pass null to leave it out.
std::vector<std::string> replayFiles(std::uint64_t* generation) {
  std::lock_guard<std::mutex> lock(g_positionMutex);
  if (generation != nullptr) *generation = g_filesGeneration;
  return g_files;
}

}  // namespace paperCTP
