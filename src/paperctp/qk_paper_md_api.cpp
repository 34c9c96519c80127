#include "paperctp/qk_paper_md_api.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "broker/md_dispatcher.h"
#include "shared/records/qk_tick.h"
#include "broker/tick_map.h"
#include "paperctp/paper_config.h"
#include "paperctp/paper_dates.h"
#include "paperctp/paper_day_change.h"
#include "paperctp/paper_matching.h"
#include "paperctp/paper_process_state.h"
#include "core/startup_problems.h"
#include "core/trace_print_utf8.h"
#include "paperctp/paper_trader_api.h"
#include "platform/os/clock.h"

namespace paperCTP {

namespace {

constexpr int kPaperKind = 4;

int hmsOf(const char* updateTime) {
  int h = 0, m = 0, s = 0;
  if (!updateTime[0] || std::sscanf(updateTime, "%d:%d:%d", &h, &m, &s) != 3) return 0;
  return h * 10000 + m * 100 + s;
}

int secondsOfDay(int hms) { return hms / 10000 * 3600 + hms / 100 % 100 * 60 + hms % 100; }

std::atomic<uint64_t> notPrimaryDrops{0};
std::atomic<int64_t (*)()> replayClock{nullptr};

bool readLine(std::ifstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The date column of an hqtxt line (its fourth field), 0 when there is none in 20000102..21000100.
int hqtxtDateOf(const std::string& line) {
  int ymd = 0;
  if (std::sscanf(line.c_str(), "%*[^,],%*[^,],%*[^,],%d", &ymd) == 1 && ymd >= 20000102 && ymd <= 21000100) return ymd;
  return 0;
}

// Counts the lines of a file as a stream: every line break ends one, and a last line without one counts.
bool countLines(const std::string& path, int64_t& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char buffer[1 << 16];
  int64_t n = 0;
  char last = '\n';
  while (in) {
    in.read(buffer, sizeof buffer);
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i)
      if (buffer[i] == '\n') ++n;
    if (got > 0) last = buffer[got - 1];
  }
  lines = n + (last != '\n' ? 1 : 0);
  return true;
}

std::mutex endListenerMutex;
QKPaperMdApi::EndListener endListener;  // guarded by endListenerMutex

// What a contract's sound lines of the day showed: the limit prices and the pre-settlement price
// they carried last.
struct KnownBounds {
  LimitPrices limits;
  double preSettlement = 0;
  int unbanded = -1;  // whether the contract moves beyond the band (movesBeyondTheBand), once looked up
};

// Whether the line's prices lie within the day's bounds (dayBoundsOf), from its own limit prices or
// what the contract's earlier lines showed; a sound line adds what it shows to `known`.
bool lineBoundsSound(const CThostFtdcDepthMarketDataField& tick,
                     std::unordered_map<std::string, KnownBounds>& known) {
  KnownBounds& k = known[tick.InstrumentID];
  if (k.unbanded < 0 && !ownLimitPrices(tick).known() && !k.limits.known()) {
    CThostFtdcInstrumentField inst{};
    k.unbanded = findInstrument(textOf(tick.InstrumentID), inst) && movesBeyondTheBand(inst.ProductClass) ? 1 : 0;
  }
  if (!tickPricesSound(tick, dayBoundsOf(tick, k.limits, k.preSettlement, k.unbanded == 1))) return false;
  if (const LimitPrices own = ownLimitPrices(tick); own.known()) k.limits = own;
  if (isTradablePrice(tick.PreSettlementPrice)) k.preSettlement = tick.PreSettlementPrice;
  return true;
}

}  // namespace

void QKPaperMdApi::setReplayClockForTest(int64_t (*wallMs)()) noexcept { replayClock.store(wallMs); }

void QKPaperMdApi::setEndListener(EndListener listener) {
  std::lock_guard<std::mutex> g(endListenerMutex);
  endListener = std::move(listener);
}

QKPaperMdApi::QKPaperMdApi() {
  mapping_ = builtInCsvProfile().mapping;
}

QKPaperMdApi::~QKPaperMdApi() {
  stopReplay();
  clearReplayPosition(this);
}

bool QKPaperMdApi::Init(const char*) {
  const PaperBackendSettings s = paperBackendSettings();
  std::lock_guard<std::mutex> g(controlMutex_);
  tickCsv_ = s.tick_csv.substr(0, 511);
  configFile_ = s.config_file;
  configProblemSaid_ = s.config_problem_said;
  tickDays_ = s.tick_days;
  if (!tickDays_.empty() && tickCsv_.empty()) tickCsv_ = tickDays_.front();
  dayLines_.assign(tickDays_.size(), 0);
  mapping_ = builtInCsvProfile().mapping;
  profileName_.clear();
  speed_x100.store(s.speed_x100);
  start_hms.store(s.tick_start);
  probeSource();
  return true;
}

int32_t QKPaperMdApi::SubscribeMarketData(char* ids[], int count) {
  std::lock_guard<std::mutex> g(subscriptionsMutex_);
  for (int i = 0; ids && i < count; ++i)
    if (ids[i] && ids[i][0]) subscriptions_.insert(ids[i]);
  return 0;
}

int32_t QKPaperMdApi::UnSubscribeMarketData(char* ids[], int count) {
  std::lock_guard<std::mutex> g(subscriptionsMutex_);
  for (int i = 0; ids && i < count; ++i)
    if (ids[i] && ids[i][0]) subscriptions_.erase(std::string(ids[i]));
  return 0;
}

bool QKPaperMdApi::subscribed(const char* instrument) const {
  std::lock_guard<std::mutex> g(subscriptionsMutex_);
  return instrument != nullptr && subscriptions_.count(std::string_view(instrument)) != 0;
}

const char* QKPaperMdApi::profileLabel() const { return profileName_.empty() ? "内置 hqtxt" : profileName_.c_str(); }

void QKPaperMdApi::probeSource() {
  if (tickCsv_.empty()) return;
  std::ifstream in(tickCsv_, std::ios::binary);
  if (!in) return;
  std::string line;
  if (!readLine(in, line)) return;
  if (mapping_.has_header && !readLine(in, line)) return;
  if (mapping_.hqtxt && hqtxtDateOf(line) != 0) start_ymd.store(hqtxtDateOf(line));
  CThostFtdcDepthMarketDataField tick;
  if (parseCsvTickLine(line.c_str(), tick, 20000101, mapping_) && tick.UpdateTime[0] && start_hms.load() < 0)
    start_hms.store(hmsOf(tick.UpdateTime));
  // The replay clock starts at the first tick as the replay stamps it: on its trading day as the
  // replay dates it, a night tick on the evening before. The charts cut their history there.
  if (start_ymd.load() > 0 && start_hms.load() >= 0)
    start_ymd.store(actionDayOf(replayDayFor(0, start_ymd.load(), 0), start_hms.load()));
}

bool QKPaperMdApi::booksBeganAfresh() const { return booksStartedAfresh() != runBooks_.load(); }

void QKPaperMdApi::waitUntilStopped() {
  std::unique_lock<std::mutex> g(waitMutex_);
  waitCv_.wait(g, [this] { return stopRequested_.load(); });
}

void QKPaperMdApi::startReplay() {
  std::lock_guard<std::mutex> g(controlMutex_);
  // A run of books that began afresh since is not resumed: it begins again.
  const bool stale = runStarted_ && booksBeganAfresh();
  if (!stale && state.load() == Paused) {
    // A resume, never a restart: a replay that reached its end meanwhile stays Finished. Running
    // before the wake: a replay in step mode pauses itself again only from Running.
    {
      std::lock_guard<std::mutex> w(waitMutex_);
      int paused = Paused;
      if (state.compare_exchange_strong(paused, Running)) pauseRequested_.store(false);
    }
    waitCv_.notify_all();
    return;
  }
  if (!stale && state.load() == Running) return;
  {
    std::lock_guard<std::mutex> w(waitMutex_);
    stopRequested_.store(true);
    pauseRequested_.store(false);
  }
  waitCv_.notify_all();
  if (replayThread_.joinable()) replayThread_.join();
  if (tickCsv_.empty()) {
    TracePrintUtf8("[PAPERCTP-MD] [!!] startReplay: 未配置 tick_csv(conf/backend.json paperctp 节) —— 无行情可放\n");
    // A settings file that could not be used was said already, with all its defaults.
    if (!configProblemSaid_)
      reportStartupProblem(configFile_.c_str(), "paperctp 节未配置 tick_csv, 模拟账户没有行情可放");
    state.store(Finished);
    return;
  }
  stopRequested_.store(false);
  pauseRequested_.store(false);
  linesPlayed.store(0);
  runBooks_.store(booksStartedAfresh());
  runStarted_ = true;
  state.store(Running);
  replayThread_ = std::thread([this] { replayMain(); });
}

void QKPaperMdApi::stopReplay() {
  std::lock_guard<std::mutex> g(controlMutex_);
  {
    std::lock_guard<std::mutex> w(waitMutex_);
    stopRequested_.store(true);
    pauseRequested_.store(false);
  }
  waitCv_.notify_all();
  if (replayThread_.joinable() && replayThread_.get_id() != std::this_thread::get_id()) replayThread_.join();
}

void QKPaperMdApi::pauseReplay() {
  std::lock_guard<std::mutex> g(controlMutex_);
  {
    // The state and the request change together under the wait mutex, where the replay thread ends
    // the replay: a replay that has just finished stays Finished.
    std::lock_guard<std::mutex> w(waitMutex_);
    int running = Running;
    if (!state.compare_exchange_strong(running, Paused)) return;
    pauseRequested_.store(true);
  }
  waitCv_.notify_all();
}

void QKPaperMdApi::setFilter(const char* prefixes, const char* contracts) {
  size_t nPrefixes, nContracts;
  {
    std::lock_guard<std::mutex> g(filterMutex_);
    filterPrefixes_.clear();
    filterContracts_.clear();
    auto split = [](const char* text, auto add) {
      if (!text) return;
      std::string s(text);
      size_t start = 0;
      while (start <= s.size()) {
        const size_t comma = s.find(',', start);
        const std::string piece = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) add(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    };
    split(prefixes, [&](const std::string& p) { filterPrefixes_.push_back(p); });
    split(contracts, [&](const std::string& c) { filterContracts_.insert(c); });
    nPrefixes = filterPrefixes_.size();
    nContracts = filterContracts_.size();
    filterGeneration_.fetch_add(1);
  }
  TracePrintUtf8("[PAPERCTP-MD] 过滤更新: %zu 个品种前缀, %zu 个合约(空=不过滤)\n", nPrefixes, nContracts);
}

bool QKPaperMdApi::setSource(const char* path, const char* profileName) {
  if (!path || !*path || std::strlen(path) >= 512) return false;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in || in.peek() == std::ifstream::traits_type::eof()) {
      TracePrintUtf8("[PAPERCTP-MD] setSource: 文件不存在、不可读或为空: %s\n", path);
      return false;
    }
  }
  CsvMapping mapping = builtInCsvProfile().mapping;
  std::string name;
  if (profileName && *profileName) {
    const CsvProfile* p = csvProfileStore().find(profileName);
    if (!p) {
      TracePrintUtf8("[PAPERCTP-MD] [!] setSource: 找不到格式 \"%s\", 换源取消\n", profileName);
      return false;
    }
    mapping = p->mapping;
    name = std::string(p->name).substr(0, 63);
  }
  stopReplay();
  std::lock_guard<std::mutex> g(controlMutex_);
  tickCsv_ = path;
  tickDays_.clear();
  dayLines_.clear();
  mapping_ = mapping;
  profileName_ = name;
  state.store(Idle);
  linesPlayed.store(0);
  totalLines.store(0);
  currentHms.store(0);
  start_hms.store(-1);
  start_ymd.store(0);
  pauseRequested_.store(false);
  stopRequested_.store(false);
  probeSource();
  TracePrintUtf8("[PAPERCTP-MD] 换源完成: %s (格式=%s, start_hms=%d, start_ymd=%d)\n", path, profileLabel(),
             start_hms.load(), start_ymd.load());
  return true;
}

void QKPaperMdApi::setSpeed(int speedX100) {
  {
    std::lock_guard<std::mutex> w(waitMutex_);
    speed_x100.store(speedX100);
    speedGeneration_.fetch_add(1);
  }
  waitCv_.notify_all();
}

bool QKPaperMdApi::pacedWait(int64_t startMs, int64_t deltaMs) {
  std::unique_lock<std::mutex> g(waitMutex_);
  for (;;) {
    const int speed = speed_x100.load();
    if (speed <= 0 || stopRequested_.load() || pauseRequested_.load()) break;
    const int64_t left = startMs + deltaMs * 100 / speed - platform::os::steadyMs();
    if (left <= 0) break;
    const uint64_t generation = speedGeneration_.load();
    waitCv_.wait_for(g, std::chrono::milliseconds(left), [&] {
      return stopRequested_.load() || pauseRequested_.load() || speedGeneration_.load() != generation;
    });
  }
  return !stopRequested_.load();
}

void QKPaperMdApi::waitWhilePaused() {
  std::unique_lock<std::mutex> g(waitMutex_);
  waitCv_.wait(g, [this] { return stopRequested_.load() || !pauseRequested_.load(); });
}

bool QKPaperMdApi::finishReplay() {
  std::unique_lock<std::mutex> g(waitMutex_);
  if (stepMode_.load()) waitCv_.wait(g, [this] { return stopRequested_.load() || !pauseRequested_.load(); });
  if (stopRequested_.load()) return false;
  state.store(Finished);
  return true;
}

int QKPaperMdApi::replayDayFor(std::size_t k, int sampleDay, int previousReplayDay) {
  if (anchorReplayDay_ == 0) {
    // The first file this adapter plays is dated today (China time); a list of days starts on a
    // trading day, today or the next one.
    int64_t (*clock)() = replayClock.load();
    const int today = dayNumberToYmd(((clock ? clock() : platform::os::wallClockMs()) / 1000 + 28800) / 86400);
    anchorReplayDay_ = tickDays_.empty() || isTradingDay(today) ? today : nextTradingDay(today);
    anchorSampleDay_ = sampleDay;
    return anchorReplayDay_;
  }
  // A file already dated in the replay's own calendar (today or later) is played on its own date.
  if (sampleDay != 0 && sampleDay >= anchorReplayDay_) return sampleDay;
  if (sampleDay != 0 && anchorSampleDay_ != 0)
    return shiftTradingDays(anchorReplayDay_, tradingDaysBetween(anchorSampleDay_, sampleDay));
  const int day = k == 0 ? anchorReplayDay_ : nextTradingDay(previousReplayDay);
  if (sampleDay != 0) {
    anchorSampleDay_ = sampleDay;
    anchorReplayDay_ = day;
  }
  return day;
}

void QKPaperMdApi::replayMain() {
  const std::vector<std::string> days = tickDays_.empty() ? std::vector<std::string>{tickCsv_} : tickDays_;
  if (dayLines_.size() != days.size()) dayLines_.assign(days.size(), 0);
  dayCount.store(static_cast<int>(days.size()));
  // A new run from the first day: what the replay played before is of the earlier run.
  markReplayBegunAgain();
  publishReplayFiles(this, days);
  int previousReplayDay = 0;
  bool played = true;
  for (std::size_t k = 0; k < days.size() && played && !stopRequested_.load(); ++k)
    played = playDay(k, days[k], previousReplayDay);
  if (stopRequested_.load() || !played || !finishReplay()) return;
  ReplayPosition p = position_;
  p.finished = true;
  publishReplayPosition(this, p);
  // A configured list of days is the sample market: its end is told. A single file (a source chosen
  // in the replay pane) ends as its state says.
  if (tickDays_.empty()) return;
  TracePrintUtf8("[PAPERCTP-MD] 回放全部完成: %d 个交易日已放完(最后交易日 %d), 行情停止\n", static_cast<int>(days.size()),
                 previousReplayDay);
  EndListener listener;
  {
    std::lock_guard<std::mutex> g(endListenerMutex);
    listener = endListener;
  }
  if (listener) listener(p);
}

bool QKPaperMdApi::playDay(std::size_t k, const std::string& path, int& previousReplayDay) {
  const bool single = tickDays_.empty();
  // A paused replay does not go on into the next day (nor settle the one it played).
  if (k > 0 && pauseRequested_.load()) {
    waitWhilePaused();
    if (stopRequested_.load()) return false;
  }
  int64_t lines = single ? totalLines.load() : dayLines_[k];
  if (lines == 0) {
    if (!countLines(path, lines)) {
      TracePrintUtf8("[PAPERCTP-MD] [!!] tick_csv 打不开(路径错/权限/不存在): %s\n", path.c_str());
      reportStartupProblem(path.c_str(), "行情文件打不开(路径错/权限/不存在), 这一天不放行情, 回放停止");
      finishReplay();
      return false;
    }
    if (!single) dayLines_[k] = lines;
  }
  totalLines.store(lines);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    TracePrintUtf8("[PAPERCTP-MD] [!!] tick_csv 打不开: %s\n", path.c_str());
    reportStartupProblem(path.c_str(), "行情文件打不开, 这一天不放行情, 回放停止");
    finishReplay();
    return false;
  }
  std::string line;
  // The file's sample day: the date column of its first data line.
  int sampleDay = 0;
  if (mapping_.hqtxt) {
    std::ifstream probe(path, std::ios::binary);
    if (mapping_.has_header) readLine(probe, line);
    if (readLine(probe, line)) sampleDay = hqtxtDateOf(line);
  }
  const int replayDate = replayDayFor(k, sampleDay, previousReplayDay);
  if (k > 0)
    TracePrintUtf8("[PAPERCTP-MD] 日切: 交易日 %d 放完, 结算后进入交易日 %d(第 %d/%d 天)\n", previousReplayDay, replayDate,
                   static_cast<int>(k) + 1, dayCount.load());
  // Each day of a list opens its own trading day before its first tick (its night lies on the evening
  // of the trading day before): the day played before is settled first.
  if (!single && localRunningMode.load() == BACKTEST_MODE && (k == 0 || replayDate > previousReplayDay))
    enterTradingDayOfTick(std::to_string(replayDate));
  previousReplayDay = replayDate;
  linesPlayed.store(0);
  replayDay.store(replayDate);
  dayIndex.store(static_cast<int>(k));
  position_ = ReplayPosition{};
  position_.sampleDayIndex = static_cast<int>(k);
  position_.sampleDayCount = dayCount.load();
  position_.replayDay = replayDate;
  position_.sampleDay = sampleDay;
  position_.firstReplayDay = shiftTradingDays(replayDate, -static_cast<int>(k));
  position_.linesRead = 0;
  publishReplayPosition(this, position_);
  TracePrintUtf8("[PAPERCTP-MD] 回放开始: %s (共 %lld 行, speed_x100=%d, 日期替换为 %d, 格式=%s)\n", path.c_str(),
                 static_cast<long long>(lines), speed_x100.load(), replayDate, profileLabel());
  // Every line read from the file, the header and bad ones included: what the position says is played.
  int64_t fileLines = 0;
  if (mapping_.has_header && std::getline(in, line)) ++fileLines;
  int64_t bad = 0, badPrice = 0;
  badLines_.store(0);  // each day counts its own bad lines
  badPriceLines_.store(0);
  // What each contract's sound lines of the day showed of its bounds.
  std::unordered_map<std::string, KnownBounds> dayBounds;
  int previousHms = -1, previousMs = 0;
  int previousAction = 0;
  int seenGeneration = -1;
  std::vector<std::string> prefixes;
  std::set<std::string, std::less<>> contracts;
  CThostFtdcDepthMarketDataField tick;
  while (!stopRequested_.load()) {
    if (!std::getline(in, line)) break;
    ++fileLines;
    if (pauseRequested_.load()) {
      waitWhilePaused();
      if (stopRequested_.load()) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!parseCsvTickLine(line.c_str(), tick, replayDate, mapping_)) {
      ++bad;
      badLines_.store(static_cast<uint64_t>(bad));
      if (bad <= 5)
        TracePrintUtf8("[PAPERCTP-MD] [!] 坏行跳过(第 %lld 条坏行, 格式=%s): %.120s\n", static_cast<long long>(bad),
                   profileLabel(), line.c_str());
      continue;
    }
    // A price that cannot trade makes the line bad as well: it is skipped, never matched.
    if (!lineBoundsSound(tick, dayBounds)) {
      ++bad;
      ++badPrice;
      badLines_.store(static_cast<uint64_t>(bad));
      badPriceLines_.store(static_cast<uint64_t>(badPrice));
      if (badPrice <= 5)
        TracePrintUtf8("[PAPERCTP-MD] [!] 价格不合理, 坏行跳过(第 %lld 条): %.120s\n", static_cast<long long>(badPrice),
                       line.c_str());
      continue;
    }
    const int t = tick.UpdateTime[0] ? hmsOf(tick.UpdateTime) : 0;
    // A night tick lies on the evening before its trading day, past midnight on the day after that.
    const int action = actionDayOf(replayDate, t);
    if (action != replayDate) std::snprintf(tick.ActionDay, sizeof tick.ActionDay, "%d", action);
    if (previousHms >= 200000 && t < 40000)
      TracePrintUtf8("[PAPERCTP-MD] csv 时间跨 0 点(%06d→%06d), 回放日期进位 +%lld 天\n", previousHms, t,
                     static_cast<long long>(ymdToDayNumber(action) - ymdToDayNumber(previousAction)));
    previousAction = action;
    const int speed = speed_x100.load();
    if (speed > 0 && previousHms >= 0) {
      const int64_t delta = static_cast<int64_t>(secondsOfDay(t) - secondsOfDay(previousHms)) * 1000 +
                            (static_cast<int64_t>(tick.UpdateMillisec) - previousMs);
      if (delta >= 1 && delta <= 5000) {
        if (delta * 100 / speed > 0 && !pacedWait(platform::os::steadyMs(), delta)) break;
        if (pauseRequested_.load()) {
          waitWhilePaused();
          if (stopRequested_.load()) break;
        }
      }
    }
    // Checked once the line's wait is over, right before it is played.
    if (booksBeganAfresh()) {
      waitUntilStopped();
      break;
    }
    previousHms = t;
    previousMs = tick.UpdateMillisec;
    currentHms.store(t);
    linesPlayed.fetch_add(1);
    const int64_t seconds = chinaToUtcSeconds(action, t);
    position_.lastTickSecondsUtc = seconds;
    position_.lastTickMs = tick.UpdateMillisec;
    position_.linesRead = fileLines;
    publishReplayTick(this, seconds, tick.UpdateMillisec, fileLines);
    const int generation = filterGeneration_.load();
    if (generation != seenGeneration) {
      std::lock_guard<std::mutex> g(filterMutex_);
      prefixes = filterPrefixes_;
      contracts = filterContracts_;
      seenGeneration = generation;
    }
    if (!prefixes.empty() || !contracts.empty()) {
      const std::string_view id(tick.InstrumentID);
      bool pass = contracts.count(id) != 0;
      for (const auto& p : prefixes) {
        if (pass) break;
        pass = id.size() > p.size() && id.compare(0, p.size(), p) == 0 && id[p.size()] >= '0' && id[p.size()] <= '9';
      }
      if (!pass) continue;
    }
    deliver(tick, seconds);
    if (stepMode_.load()) {
      // Paused by the replay itself: the control mutex is not taken here (stop and start hold it while
      // they join this thread), so a start that reads Running in between is a no-op and the caller's
      // next start, once the state reads Paused, plays on.
      std::lock_guard<std::mutex> w(waitMutex_);
      pauseRequested_.store(true);
      int running = Running;
      state.compare_exchange_strong(running, Paused);
    }
  }
  TracePrintUtf8("[PAPERCTP-MD] 回放%s: 已播 %lld/%lld 行(坏行 %lld)\n", stopRequested_.load() ? "停止" : "完成",
             static_cast<long long>(linesPlayed.load()), static_cast<long long>(totalLines.load()),
             static_cast<long long>(bad));
  if (bad > 0) {
    char text[256];
    if (badPrice > 0)
      std::snprintf(text, sizeof text, "%lld 行读不成行情(格式=%s), 其中 %lld 行价格不合理(非有限数、非正数或超出涨跌停板), 已跳过未撮合, 其余照放",
                    static_cast<long long>(bad), profileLabel(), static_cast<long long>(badPrice));
    else
      std::snprintf(text, sizeof text, "%lld 行读不成行情(格式=%s), 已跳过, 其余照放", static_cast<long long>(bad),
                    profileLabel());
    reportStartupProblem(path.c_str(), text);
  }
  return !stopRequested_.load();
}

void QKPaperMdApi::deliver(CThostFtdcDepthMarketDataField& tick, int64_t seconds) {
  deliverTickToTraders(tick);
  {
    std::lock_guard<std::mutex> g(subscriptionsMutex_);
    if (!subscriptions_.count(std::string_view(tick.InstrumentID))) return;
  }
  if (tick.LastPrice == 0 || tick.AskPrice1 == 0 || tick.BidPrice1 == 0) return;
  MdDispatcher& hub = mdDispatcher(kPaperKind);
  if (!hub.isPrimary(this)) {
    const uint64_t n = notPrimaryDrops.fetch_add(1) + 1;
    if (n == 1 || n % 10000 == 0)
      TracePrintUtf8("[PAPERCTP-MD] [!!] 非 primary, 已丢 %llu 笔 —— 绑主没做? 行情实际是断的\n",
                 static_cast<unsigned long long>(n));
    return;
  }
  const int hms = hmsOf(tick.UpdateTime);
  QKTick* q = hub.producerSlot();
  q->receiveTimeNs = (seconds * 1000 + tick.UpdateMillisec) * 1000000;
  q->lastPrice = tick.LastPrice;
  q->bidPrice1 = tick.BidPrice1;
  q->askPrice1 = tick.AskPrice1;
  q->bidVolume1 = tick.BidVolume1;
  q->askVolume1 = tick.AskVolume1;
  q->upperLimitPrice = tick.UpperLimitPrice;
  q->lowerLimitPrice = tick.LowerLimitPrice;
  q->volume = tick.Volume;
  const double bids[4] = {tick.BidPrice2, tick.BidPrice3, tick.BidPrice4, tick.BidPrice5};
  const double asks[4] = {tick.AskPrice2, tick.AskPrice3, tick.AskPrice4, tick.AskPrice5};
  const int bidVolumes[4] = {tick.BidVolume2, tick.BidVolume3, tick.BidVolume4, tick.BidVolume5};
  const int askVolumes[4] = {tick.AskVolume2, tick.AskVolume3, tick.AskVolume4, tick.AskVolume5};
  for (int i = 0; i < 4; ++i) {
    q->bidPrice[i] = bids[i];
    q->askPrice[i] = asks[i];
    q->bidVolume[i] = bidVolumes[i];
    q->askVolume[i] = askVolumes[i];
  }
  std::snprintf(q->instrumentId, sizeof q->instrumentId, "%.*s", static_cast<int>(sizeof q->instrumentId - 1), tick.InstrumentID);
  q->openInterest = saturatingInt32(tick.OpenInterest);
  q->turnover = tick.Turnover;
  q->preClosePrice = tick.PreClosePrice;
  q->updateTime = hms;
  q->receiveTimeSec = seconds;
  std::snprintf(q->exchangeId, sizeof q->exchangeId, "%s", tick.ExchangeID);
  q->exchangeType = kPaperKind;
  backendTickMaps[kPaperKind].publish(*q);
  hub.producerCommit(q);
}

}  // namespace paperCTP
