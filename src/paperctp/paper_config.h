#pragma once
// Configuration of the paper CTP: paperctp.config in the working directory (read once per process) and
// the paper CTP keys of the back end's conf/backend.json.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace paperCTP {

enum RunningMode : uint8_t { REALTIME_MODE = 0, BACKTEST_MODE = 1 };

struct PaperCtpConfig {
  RunningMode running_mode = REALTIME_MODE;
  double backtest_startdate = 0;  // OLE date at 00:00; 2025-03-13 by default
  bool exit_after_settlement = false;
  std::string settlement_time = "17:00:00";
};

// A copy of the configuration; the first call reads paperctp.config (a missing file keeps the
// defaults). A malformed settlement_time is reported and "17:00:00" used.
PaperCtpConfig getPaperCtpConfig();

// key=value text reader: '#' in the first column starts a comment, lines without '=' are skipped,
// key and value are trimmed of blanks, tabs, CR and LF, a later key replaces an earlier one.
class Properties {
 public:
  virtual ~Properties() = default;
  int load(std::istream& in);
  std::string get(const std::string& key, const std::string& defaultValue) const;
  bool has(const std::string& key) const { return values_.count(key) != 0; }

 private:
  std::map<std::string, std::string> values_;
};

// The paper CTP keys of conf/backend.json that reach the local core.
struct PaperBackendSettings {
  std::string tick_csv;          // at most 511 characters; empty = no replay source
  // The trading days replayed one after another (tick_csv stays the first); empty = tick_csv alone.
  std::vector<std::string> tick_days;
  int speed_x100 = 0;            // 0..100000, 0 = no pacing
  int tick_start = -1;           // HHMMSS, -1 = the first line's time
  bool reset_on_login = true;    // wipe the stored accounts when back-testing starts
  double initial_balance = 500000.0;
  // The settings file as the user is told of it, and whether its own problem (it could not be read
  // or parsed, so nothing of it is used) was said already: what follows from that is not said again.
  std::string config_file = "conf/backend.json";
  bool config_problem_said = false;
};

// The settings as the back end has them. Until the back end installs its own configuration reader
// (setPaperBackendSettingsProvider), conf/backend.json under the working directory is read on each
// call by a small reader of the paperctp block.
PaperBackendSettings paperBackendSettings();
void setPaperBackendSettingsProvider(std::function<PaperBackendSettings()> provider);
PaperBackendSettings readPaperBackendSettingsFile(const std::string& path);

}  // namespace paperCTP
