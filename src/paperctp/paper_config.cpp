/*
 * Reads two sets of settings that live differently. The key=value file passes through Properties
 * into one static configuration, filled on first use and then copied to each caller. The back-end
 * settings are fetched anew on each call, from an installed provider or else from the JSON file,
 * where a missing or unusable value leaves the default of the struct in place.
 */
#include "paperctp/paper_config.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <istream>
#include <mutex>

#include "paperctp/local_settlement.h"
#include "paperctp/paper_dates.h"
#include "core/trace_print_utf8.h"

namespace paperCTP {

namespace {

std::string trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

void loadPaperCtpConfig(PaperCtpConfig& config) {
  Properties props;
  std::ifstream in("paperctp.config");
  if (in) props.load(in);

  const std::string modeText = props.get("running_mode", "");
  const long modeNumber = std::strtol(modeText.c_str(), nullptr, 10);
  // Only the number 1 selects back-testing. strtol gives 0 for empty or non-numeric text, which
  // means real time.
  config.running_mode = modeNumber == 1 ? BACKTEST_MODE : REALTIME_MODE;

  const std::string startText = props.get("backtest_startdate", "");
  if (!startText.empty()) {
    const int y = std::atoi(startText.substr(0, 4).c_str());
    // The text is read as YYYYMMDD: 20250313 gives 2025, 3 and 13. Shorter text leaves the missing
    // month or day at 0.
    const int m = startText.size() >= 6 ? std::atoi(startText.substr(4, 2).c_str()) : 0;
    const int d = startText.size() >= 8 ? std::atoi(startText.substr(6, 2).c_str()) : 0;
    const double date = systemTimeToOleDate(y, m, d, 0, 0, 0, 0);
    // A date that is not a calendar day keeps the default start date.
    if (date > 0) config.backtest_startdate = date;
  }

  const std::string exitText = props.get("exit_after_settlement", "");
  const long exitNumber = std::strtol(exitText.c_str(), nullptr, 10);
  config.exit_after_settlement = exitNumber != 0;

  // A malformed settlement time is reported and the default used: the program goes on.
  const std::string settlement = props.get("settlement_time", kDefaultSettlementTime);
  int hour, minute, second;
  if (settlement.size() != 8) {
    std::cerr << "length of settlement_time param should be 8, for example: 17:00:00" << std::endl;
    std::cerr << "[PaperCTP] settlement_time '" << settlement << "' ignored, using " << kDefaultSettlementTime
              << std::endl;
    config.settlement_time = kDefaultSettlementTime;
  } else if (!parseSettlementTime(settlement, hour, minute, second)) {
    std::cerr << "[PaperCTP] settlement_time '" << settlement << "' is not a time of the form HH:MM:SS, using "
              << kDefaultSettlementTime << std::endl;
    config.settlement_time = kDefaultSettlementTime;
  } else {
    config.settlement_time = settlement;
  }

  TracePrintUtf8("[PaperCTP] 本地配置: running_mode=%d(%s) backtest_startdate=%s exit_after_settlement=%d "
                 "settlement_time=%s\n",
                 static_cast<int>(modeNumber), config.running_mode == BACKTEST_MODE ? "BACKTEST_MODE" : "REALTIME_MODE",
                 startText.c_str(), static_cast<int>(exitNumber), config.settlement_time.c_str());
  if (config.running_mode == BACKTEST_MODE)
    TracePrintUtf8("[PaperCTP] 回测模式: 开始时清空数据库中的全部账户数据(running_mode=0 为实时模式)\n");
}

// A static inside a function is created on first use, so the mutex is ready even if a provider is
// installed while other statics are still being set up.
std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}

std::function<PaperBackendSettings()>& provider() {
  static std::function<PaperBackendSettings()> p;
  return p;
}

}  // namespace

int Properties::load(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    values_[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  return 0;
}

std::string Properties::get(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

PaperCtpConfig getPaperCtpConfig() {
  static std::mutex mutex;
  static bool reload = true;
  static PaperCtpConfig config = [] {
    PaperCtpConfig c;
    c.backtest_startdate = systemTimeToOleDate(2025, 3, 13, 0, 0, 0, 0);
    return c;
  }();
  std::lock_guard<std::mutex> g(mutex);
  // The flag is tested and the file loaded under the mutex, so callers arriving together wait and
  // all receive the loaded values. Later changes to the file have no effect in this process.
  if (reload) {
    reload = false;
    loadPaperCtpConfig(config);
  }
  return config;
}

PaperBackendSettings readPaperBackendSettingsFile(const std::string& path) {
  PaperBackendSettings s;
  std::ifstream in(path, std::ios::binary);
  if (!in) return s;
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  // The root must be known to be an object before it is indexed by name, which jsoncpp does not
  // allow on an array or a plain value.
  if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) return s;
  const Json::Value& p = root["paperctp"];
  if (!p.isObject()) return s;
  if (p["tick_csv"].isString()) s.tick_csv = p["tick_csv"].asString().substr(0, 511);
  if (p["tick_days"].isArray()) {
    // A day of 512 characters or more is left out, whereas tick_csv is cut to 511. If tick_csv is
    // empty, the first accepted day fills it.
    for (const Json::Value& day : p["tick_days"])
      if (day.isString() && !day.asString().empty() && day.asString().size() < 512) s.tick_days.push_back(day.asString());
    if (s.tick_csv.empty() && !s.tick_days.empty()) s.tick_csv = s.tick_days.front();
  }
  if (p["speed_x100"].isInt()) {
    // A speed outside the range is ignored, not clamped: 200000 leaves the default 0.
    const int v = p["speed_x100"].asInt();
    if (v >= 0 && v <= 100000) s.speed_x100 = v;
  }
  if (p["reset_on_login"].isBool()) s.reset_on_login = p["reset_on_login"].asBool();
  if (p["initial_balance"].isNumeric() && p["initial_balance"].asDouble() > 0)
    s.initial_balance = p["initial_balance"].asDouble();
  if (p["tick_start"].isString()) {
    int h = 0, m = 0, sec = 0;
    // All three numbers must be present and in range. "9:30:00" becomes 9 * 10000 + 30 * 100 + 0 =
    // 93000.
    if (std::sscanf(p["tick_start"].asCString(), "%d:%d:%d", &h, &m, &sec) == 3 && h >= 0 && h <= 23 && m >= 0 &&
        m <= 59 && sec >= 0 && sec <= 59)
      s.tick_start = h * 10000 + m * 100 + sec;
  }
  return s;
}

PaperBackendSettings paperBackendSettings() {
  std::function<PaperBackendSettings()> p;
  {
    std::lock_guard<std::mutex> g(providerMutex());
    // The provider is copied under the lock and called after it is released, so a slow provider
    // holds nobody up and one that installs another provider does not block itself.
    p = provider();
  }
  return p ? p() : readPaperBackendSettingsFile("conf/backend.json");
}

void setPaperBackendSettingsProvider(std::function<PaperBackendSettings()> p) {
  std::lock_guard<std::mutex> g(providerMutex());
  provider() = std::move(p);
}

}  // namespace paperCTP
