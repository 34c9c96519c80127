/*
 * Keeps the program's settings in one shared object, filled from conf/config.json at start and
 * merged back into that file on saving. FontInit must run first: it reads the file, applies the
 * host overrides and the font size, records values of a wrong type and finally raises the loaded
 * flag, without which saveConfigJson does nothing. Saving parses the file again and replaces only
 * the keys the program owns, so other keys survive. Files that cannot be opened are never
 * overwritten, and unparsable ones are moved aside first. The favourite drawing tools live in a
 * small file of their own.
 */
#include "app/app_settings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <system_error>

#include <json/reader.h>
#include <json/writer.h>

#include "app/update_manifest.h"
#include "app/ui_scale.h"
#include "backend/backend_bootstrap.h"
#include "core/code_page.h"
#include "contract/json_file.h"
#include "core/file_system.h"
#include "core/startup_problems.h"
#include "core/trace_print.h"
#include "platform/os/debug_output.h"

namespace {

// Has no lock of its own. FontInit fills it before setting g_loaded, so a thread that sees
// configJsonLoaded() return true also sees the loaded values.
AppSettings g_settings;
std::atomic<bool> g_loaded{false};
std::mutex g_providerMutex;
std::function<int32_t()> g_fontHeightProvider;  // guarded by g_providerMutex

constexpr int32_t kDefaultFontSize = 13;
// Limits for a size derived from the system font; they lie inside the configured range below, so a
// derived size that gets saved is accepted at the next start.
constexpr int32_t kDerivedFontMin = 10;
constexpr int32_t kDerivedFontMax = 24;
// A configured size outside this range would make the interface unusable; it is derived instead.
constexpr int32_t kConfiguredFontMin = 6;
constexpr int32_t kConfiguredFontMax = 72;

std::string confPath(const char* name) { return currentDirectory() + "/conf/" + name; }

// Missing: no file. CannotOpen: something there that cannot be opened (a file without read
// permission, a link to a file not there). Unreadable: a file whose text is no JSON object.
enum class ParseResult { Missing, CannotOpen, Unreadable, Parsed };

// Sorts the outcome finely because saving depends on it: Missing allows a new file, CannotOpen
// forbids writing, and Unreadable requires the old file to be renamed first.
ParseResult parseFile(const std::string& path, Json::Value& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Something is there (a file without read permission, a link to a file not there): not missing.
    std::error_code ec;
    // symlink_status looks at the link itself and does not follow it, so a link to an absent file
    // counts as CannotOpen and not as Missing.
    const auto entry = std::filesystem::symlink_status(path, ec);
    return ec || entry.type() == std::filesystem::file_type::not_found ? ParseResult::Missing : ParseResult::CannotOpen;
  }
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  std::string errors;
  // A valid document whose top level is an array or a number is refused too, since callers look
  // values up by key.
  if (!Json::parseFromStream(builder, in, &out, &errors) || !out.isObject()) return ParseResult::Unreadable;
  return ParseResult::Parsed;
}

// A value that carries something: not null and not an empty array or object.
bool hasValue(const Json::Value& v) { return !v.isNull() && !((v.isArray() || v.isObject()) && v.empty()); }

// The keys of the last load whose values were of a type the program does not read (a text where a
// number belongs): each was said with the value used, and the user's text is written back unless
// the program's value has changed since (settingsOfTheLoad holds the value used).
struct KeptUserValue {
  std::string key;
  // The value in effect right after the load; saveConfigJson compares the current value with it to
  // see whether the setting has changed.
  Json::Value used;
};
// Rebuilt by each FontInit and consulted by saveConfigJson.
std::vector<KeptUserValue> g_keptUserValues;
// The file could not be opened at the load: nothing of the user's was read, so nothing is written.
bool g_configNotOpened = false;

// A value as the user wrote it, on one line.
std::string valueText(const Json::Value& v) {
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  // Keeps Chinese text legible in the messages instead of turning it into escape sequences.
  w["emitUTF8"] = true;
  return Json::writeString(w, v);
}

// The key as a 32-bit integer: booleans give 0 or 1, numbers are truncated; texts, containers and
// numbers beyond the 32-bit range are not integers and leave the setting alone.
bool readInt(const Json::Value& doc, const char* key, int32_t& out) {
  // Looking up an absent key in a const value yields null and inserts nothing, so absent and null
  // keys behave alike.
  const Json::Value& v = doc[key];
  if (!hasValue(v)) return false;
  if (v.isBool()) {
    out = v.asBool() ? 1 : 0;
    return true;
  }
  if (!v.isNumeric()) return false;
  // The range is checked as a double before the cast, because converting an out-of-range double to
  // an integer is undefined. 12.9 becomes 12 and -12.9 becomes -12, while 3000000000 is refused
  // and `out` keeps its value.
  const double d = v.asDouble();
  if (!std::isfinite(d) || d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
    return false;
  out = static_cast<int32_t>(std::trunc(d));
  return true;
}

// Leaves `out` alone when the key is absent or not a text; a caller that wants such a key to mean
// empty must clear `out` first.
void readString(const Json::Value& doc, const char* key, std::string& out) {
  const Json::Value& v = doc[key];
  if (v.isString()) out = v.asString();
}

// The keys of conf/config.json bound to integer settings, in the file's documented order.
struct IntKey {
  const char* key;
  // Returns the address of the bound member, so this one table serves both reading in
  // readConfigDocument and writing in configDocument.
  int32_t* (*field)(AppSettings&);
};
// The lambda captures nothing and therefore converts to the plain function pointer the table
// stores.
#define KS_FIELD(expr) [](AppSettings& s) -> int32_t* { return &(expr); }
// An entry added here is read, type-checked and saved with no further code.
const IntKey kIntKeys[] = {
    {"login_is_remember_user_name", KS_FIELD(s.loginRememberUserName)},
    {"login_is_autologin", KS_FIELD(s.loginAutoSignIn)},
    {"login_local_user", KS_FIELD(s.loginLocalUser)},
    {"m_strategy_init_stop_tick", KS_FIELD(s.nodeOption.m_strategy_init_stop_tick)},
    {"m_is_strategy_auto_close_after_zero_position", KS_FIELD(s.nodeOption.m_is_strategy_auto_close_after_zero_position)},
    {"m_ctp_single_order_position_upepr_limit", KS_FIELD(s.nodeOption.m_ctp_single_order_position_upepr_limit)},
    {"m_ctp_batch_order_cancel_timeout_millsecond", KS_FIELD(s.nodeOption.m_ctp_batch_order_cancel_timeout_millsecond)},
    {"m_ctp_order_resend_retry_count", KS_FIELD(s.nodeOption.m_ctp_order_resend_retry_count)},
    {"m_is_singal_strategy_open_fail_rollback", KS_FIELD(s.nodeOption.m_is_singal_strategy_open_fail_rollback)},
    {"m_forbid_open_minutes_before_close", KS_FIELD(s.nodeOption.m_forbid_open_minutes_before_close)},
    {"m_is_profit_use_last_price", KS_FIELD(s.nodeOption.m_is_profit_use_last_price)},
    {"m_node_trade_option_initialized", KS_FIELD(s.nodeOptionInitialized)},
    {"display_output_level", KS_FIELD(s.displayOutputLevel)},
    {"dom_hotkey_buy_vk", KS_FIELD(s.domHotkeyBuy)},
    {"dom_hotkey_sell_vk", KS_FIELD(s.domHotkeySell)},
    {"dom_hotkey_cancel_vk", KS_FIELD(s.domHotkeyCancel)},
    {"hotkey_reverse_view_vk", KS_FIELD(s.hotkeyReverseView)},
    {"dom_hotkey_add_tick_inc_vk", KS_FIELD(s.domHotkeyAddTickInc)},
    {"dom_hotkey_add_tick_dec_vk", KS_FIELD(s.domHotkeyAddTickDec)},
    {"dom_hotkey_price_mode_vk", KS_FIELD(s.domHotkeyPriceMode)},
    {"is_strategy_profit_include_history_fee", KS_FIELD(s.strategyProfitIncludesHistoryFee)},
    {"is_strategy_sync_to_web", KS_FIELD(s.strategySyncToWeb)},
    {"n_display_trade_number_limit", KS_FIELD(s.displayTradeNumberLimit)},
    {"is_display_close_horize_line", KS_FIELD(s.displayCloseHorizontalLine)},
    {"k_length_to_convert_to_line", KS_FIELD(s.klineLengthToConvertToLine)},
    {"m_is_display_hidden_function", KS_FIELD(s.displayHiddenFunctions)},
    {"m_is_play_sound_when_trade", KS_FIELD(s.playSoundWhenTrade)},
    {"diagnostic_log", KS_FIELD(s.diagnosticLog)},
};
#undef KS_FIELD

// An add-tick key that repeats another hot key is cleared; so is a decrement equal to the increment.
void clearConflictingHotkeys(AppSettings& s) {
  // These keys take precedence and are not compared with each other. If buy and increment are both
  // 66, the increment becomes 0; if increment and decrement are both 70, only the decrement
  // becomes 0.
  const int32_t others[] = {s.domHotkeyBuy, s.domHotkeySell, s.domHotkeyCancel, s.domHotkeyPriceMode,
                            s.hotkeyReverseView};
  for (int32_t other : others) {
    if (s.domHotkeyAddTickInc == other) s.domHotkeyAddTickInc = 0;
    if (s.domHotkeyAddTickDec == other) s.domHotkeyAddTickDec = 0;
  }
  if (s.domHotkeyAddTickDec == s.domHotkeyAddTickInc) s.domHotkeyAddTickDec = 0;
}

// A key of the file whose value carries something of a type the program does not read there.
struct WrongType {
  const char* key;
  const char* wanted;
};

// Expects an object. Fills `s` key by key, leaving absent integer settings at their current
// values, and lists mistyped keys in `wrong` for FontInit to report. `fontSize` is touched only
// when the file holds a usable size.
void readConfigDocument(const Json::Value& doc, AppSettings& s, bool& fontConfigured, int32_t& fontSize,
                        std::vector<WrongType>& wrong) {
  // Null, absent and empty container values are not reported; they count as not set.
  auto mistyped = [&](const char* key, bool accepted, const char* wanted) {
    if (!accepted && hasValue(doc[key])) wrong.push_back({key, wanted});
  };
  for (const IntKey& k : kIntKeys) {
    const bool read = readInt(doc, k.key, *k.field(s));
    mistyped(k.key, read, "整数或 true/false");
  }
  // The text keys are only checked here and read further down, so a new text setting needs an
  // entry in both places.
  for (const char* key : {"m_current_accountId", "investor_service_url", "browser_start_url", "login_last_user_name",
                          "backtest_csv_path", "backtest_csv_profile", "API_HOST_URL", "AUTH_HOST_URL", "DATA_HOST_URL",
                          "UPDATE_HOST_URL", "INTERFACE_DOWNLOAD_URL"})
    mistyped(key, doc[key].isString(), "文本");
  mistyped("enable_simulated_backtest", doc["enable_simulated_backtest"].isBool() || doc["enable_simulated_backtest"].isNumeric(),
           "true/false");
  mistyped("option_interest_rate",
           doc["option_interest_rate"].isNumeric() && std::isfinite(doc["option_interest_rate"].asDouble()), "数字");
  // Runs after the whole integer table is in, since these steps compare or adjust several fields
  // together.
  normalizeNodeOption(s.nodeOption);
  clearConflictingHotkeys(s);
  // Cleared first, so a key that is absent or mistyped gives an empty text. The two URLs read
  // below are not cleared and keep their current value in that case.
  s.currentAccountId.clear();
  s.loginLastUserName.clear();
  readString(doc, "m_current_accountId", s.currentAccountId);
  readString(doc, "investor_service_url", s.investorServiceUrl);
  readString(doc, "browser_start_url", s.browserStartUrl);
  readString(doc, "login_last_user_name", s.loginLastUserName);
  const Json::Value& backtest = doc["enable_simulated_backtest"];
  // Any non-zero number switches it on, 0.5 included; an absent or mistyped key switches it off.
  s.simulatedBacktestEnabled = backtest.isBool() ? backtest.asBool() : (backtest.isNumeric() && backtest.asDouble() != 0);
  s.backtestCsvPath.clear();
  s.backtestCsvProfile.clear();
  readString(doc, "backtest_csv_path", s.backtestCsvPath);
  readString(doc, "backtest_csv_profile", s.backtestCsvProfile);
  const Json::Value& rate = doc["option_interest_rate"];
  if (rate.isNumeric() && std::isfinite(rate.asDouble())) s.optionInterestRate = rate.asDouble();
  int32_t size = 0;
  const bool sizeRead = readInt(doc, "m_global_window_font_size", size);
  mistyped("m_global_window_font_size", sizeRead, "整数");
  // A readable size outside 6 to 72, such as 100, is no type error: `fontConfigured` stays false
  // and FontInit derives the size.
  if (sizeRead && size >= kConfiguredFontMin && size <= kConfiguredFontMax) {
    fontConfigured = true;
    fontSize = size;
  }
  const struct {
    const char* key;
    std::string* host;
  } hosts[] = {{"API_HOST_URL", &s.apiHost}, {"AUTH_HOST_URL", &s.authHost}, {"DATA_HOST_URL", &s.dataHost},
                 {"UPDATE_HOST_URL", &s.updateHost}, {"INTERFACE_DOWNLOAD_URL", &s.interfaceDownloadHost}};
  for (const auto& h : hosts) {
    const Json::Value& v = doc[h.key];
    // An empty text is not an override, so the host set before stays in force.
    if (v.isString() && !v.asString().empty()) *h.host = v.asString();
  }
}

int32_t messageFontHeight() {
  std::function<int32_t()> provider;
  {
    // Only the copy is made under the lock. The provider runs after its release, so a slow one
    // blocks nobody and it may itself call setMessageFontHeightProvider without deadlock.
    std::lock_guard<std::mutex> lock(g_providerMutex);
    provider = g_fontHeightProvider;
  }
  // 0 stands for an unknown height and sends FontInit to the default size.
  return provider ? provider() : 0;
}

// The line goes in as an argument, not as the format, so percent signs in paths or user texts are
// printed as they are.
void traceUtf8(const std::string& line) { TracePrint("%s", utf8ToAcp(line.c_str())); }

// Builds just the keys the program writes. Service hosts and the two URLs are left out, so saving
// never alters the user's entries for them.
Json::Value configDocument(const AppSettings& s) {
  Json::Value doc(Json::objectValue);
  // The table's accessors take a non-const reference; the cast is used for reading only.
  for (const IntKey& k : kIntKeys) doc[k.key] = *k.field(const_cast<AppSettings&>(s));
  doc["m_current_accountId"] = s.currentAccountId;
  doc["login_last_user_name"] = s.loginLastUserName;
  doc["enable_simulated_backtest"] = s.simulatedBacktestEnabled;
  doc["backtest_csv_path"] = s.backtestCsvPath;
  doc["backtest_csv_profile"] = s.backtestCsvProfile;
  doc["option_interest_rate"] = s.optionInterestRate;
  // Taken from the live interface, not from AppSettings. Once saved, a derived size is found in
  // the file at the next start and counts as configured.
  doc["m_global_window_font_size"] = uiFontSize();
  return doc;
}

// Names the copy after the local time to the second; if that name is taken, it appends -1, then -2
// and so on until one is free, so an earlier copy is not replaced.
std::string unreadableCopyName(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
  std::string name = path + ".unreadable-" + stamp;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(name, ec); ++n) name = path + ".unreadable-" + stamp + "-" + std::to_string(n);
  return name;
}

}  // namespace

AppSettings& appSettings() { return g_settings; }

// Parses the file itself and leaves g_settings alone, so it gives an answer before FontInit has
// run. A missing or unreadable file means no, unless debug output goes to stderr.
bool diagnosticLogWanted() {
  if (platform::os::debugOutputToStderr()) return true;
  Json::Value doc;
  int32_t wanted = 0;
  if (parseFile(confPath("config.json"), doc) == ParseResult::Parsed) readInt(doc, "diagnostic_log", wanted);
  return wanted != 0;
}

// Goes by the settings in memory, so the file's value counts only after FontInit; debug output to
// stderr turns the trace file on regardless.
void applyDiagnosticLogSetting() {
  if (g_settings.diagnosticLog != 0 || platform::os::debugOutputToStderr()) {
    traceFileEnabled.store(true);
    startTracePrintFile((currentDirectory() + "/logs").c_str());
  } else {
    closeTracePrintFile();
    traceFileEnabled.store(false);
  }
}
// The acquire load pairs with the release store at the end of FontInit.
bool configJsonLoaded() noexcept { return g_loaded.load(std::memory_order_acquire); }

void setMessageFontHeightProvider(std::function<int32_t()> provider) {
  std::lock_guard<std::mutex> lock(g_providerMutex);
  g_fontHeightProvider = std::move(provider);
}

// Loads or reloads the settings. The order matters: the hosts and font size are applied first,
// then the values in use are gathered for the mistyped keys, and the loaded flag comes last.
void FontInit() {
  AppSettings& s = g_settings;
  // An override from an earlier load must not outlive its removal from the file.
  s.apiHost.clear();
  bool fontConfigured = false;
  int32_t fontSize = kDefaultFontSize;
  Json::Value doc;
  const ParseResult read = parseFile(confPath("config.json"), doc);
  std::vector<WrongType> wrong;
  g_keptUserValues.clear();
  g_configNotOpened = read == ParseResult::CannotOpen;
  if (read == ParseResult::Parsed) {
    readConfigDocument(doc, s, fontConfigured, fontSize, wrong);
  } else if (read == ParseResult::CannotOpen) {
    traceUtf8("[Config] conf/config.json 无法读取(权限?), 本次全部使用默认设置, 退出时不写回(原文件保留)\n");
    reportStartupProblem(confPath("config.json").c_str(),
                         "无法读取(权限?), 本次全部使用默认设置; 原文件保留, 本次不写回设置");
  } else if (read == ParseResult::Unreadable) {
    traceUtf8("[Config] conf/config.json 无法解析, 本次全部使用默认设置(原文件保留)\n");
    reportStartupProblem(confPath("config.json").c_str(),
                         "无法解析, 本次全部使用默认设置; 原文件保留, 下次保存设置前另存为 config.json.unreadable-<时间>");
  }
  // Starts from the hosts in force and replaces only those with an override, so the others keep
  // their values.
  WebServiceHosts bases = webServiceHosts();
  if (!s.apiHost.empty()) bases.api = s.apiHost;
  if (!s.authHost.empty()) bases.auth = s.authHost;
  if (!s.dataHost.empty()) bases.data = s.dataHost;
  setWebServiceHosts(bases);
  if (!s.updateHost.empty()) setUpdateEndpoint(s.updateHost);

  // Asked for even when the file sets the size, because the trace line below reports it.
  const int32_t height = messageFontHeight();
  const char* source;
  if (fontConfigured) {
    source = "config.json";
  } else if (height >= 1) {
    // Scales by 13/12, rounds to the nearest integer and clamps: height 12 gives 13, 16 gives 17,
    // and 30 gives 33, cut to 24.
    fontSize = std::clamp(static_cast<int32_t>(std::trunc(height * 13.0 / 12.0 + 0.5)), kDerivedFontMin, kDerivedFontMax);
    source = "首次运行按Windows字体推导";
  } else {
    fontSize = kDefaultFontSize;
    source = "首次运行取不到Windows字体,用缺省";
  }
  // Must come before configDocument below, which reads the size back from the interface.
  setUiFontSize(fontSize);
  char line[256];
  std::snprintf(line, sizeof line, "[FontInit] Windows 消息字体(96DPI)=%dpx 界面字号=%d 来源=%s 系统缩放=%.3f\n", height,
                fontSize, source, static_cast<double>(systemUiScale()));
  traceUtf8(line);
  // Each key of a type the program does not read is said with the value used; the user's text stays
  // in the file unless that value is changed.
  const Json::Value ours = configDocument(s);
  for (const WrongType& w : wrong) {
    // Null for a key the program reads but does not write, such as investor_service_url; the
    // message then speaks of the default value.
    const Json::Value& used = ours[w.key];
    g_keptUserValues.push_back({w.key, used});
    const std::string text = std::string(w.key) + "=" + valueText(doc[w.key]) + " 类型不对(须为" + w.wanted + "), 使用" +
                             (used.isNull() ? std::string("默认值") : " " + valueText(used)) + "; 原文保留";
    traceUtf8("[Config] conf/config.json " + text + "\n");
    reportStartupProblem(confPath("config.json").c_str(), text.c_str());
  }
  loadDrawToolFavorites();
  g_loaded.store(true, std::memory_order_release);
}

void saveConfigJson() {
  // Before a load the settings are mere defaults, and writing them would replace the user's
  // values.
  if (!configJsonLoaded()) return;
  const std::string path = confPath("config.json");
  // A file the load could not open holds settings the program never read: it is never written over.
  if (g_configNotOpened) {
    traceUtf8("[Config] conf/config.json 启动时无法读取, 设置不写回(原文件保留)\n");
    return;
  }
  Json::Value doc;
  // The file is parsed again instead of reusing the loaded document, so unknown keys and entries
  // edited while the program ran are carried over.
  switch (parseFile(path, doc)) {
    case ParseResult::Parsed:
      break;
    case ParseResult::CannotOpen:
      traceUtf8("[Config] conf/config.json 无法读取(权限?), 本次不写\n");
      return;
    case ParseResult::Missing:
      doc = Json::Value(Json::objectValue);
      break;
    case ParseResult::Unreadable: {
      const std::string keep = unreadableCopyName(path);
      std::error_code ec;
      // The damaged file is moved aside before anything is written; if that fails, the function
      // returns and the original stays in place.
      std::filesystem::rename(path, keep, ec);
      if (ec) {
        traceUtf8("[Config] conf/config.json 无法解析且无法另存, 本次不写: " + ec.message() + "\n");
        return;
      }
      traceUtf8("[Config] conf/config.json 无法解析, 原文件另存为 " + keep + "\n");
      doc = Json::Value(Json::objectValue);
      break;
    }
  }
  const Json::Value ours = configDocument(g_settings);
  for (const std::string& key : ours.getMemberNames()) {
    // Suppose the file holds a text for dom_hotkey_buy_vk and the load used 65. The text stays
    // while the setting is 65; once it becomes 66, the number 66 replaces it. A key deleted from
    // the file in the meantime is written again.
    const auto kept = std::find_if(g_keptUserValues.begin(), g_keptUserValues.end(),
                                   [&](const KeptUserValue& k) { return k.key == key; });
    // The user's text of a key the program did not understand stays while the value used is unchanged.
    if (kept != g_keptUserValues.end() && kept->used == ours[key] && doc.isMember(key)) continue;
    doc[key] = ours[key];
  }
  // The folder may not exist yet on a first run.
  makeDirectories(currentDirectory() + "/conf");
  std::string error;
  if (!tillerbay::writeJsonFile(doc, path, &error)) traceUtf8("[Config] conf/config.json 写入失败: " + error + "\n");
}

// A missing, unreadable or empty entry leaves the current favourites unchanged and reports
// nothing.
void loadDrawToolFavorites() {
  Json::Value doc;
  if (parseFile(confPath("draw_tool_favorites.json"), doc) != ParseResult::Parsed) return;
  const Json::Value& v = doc["draw_tool_favorites"];
  if (v.isString() && !v.asString().empty()) g_settings.drawToolFavorites = v.asString();
}

void saveDrawToolFavorites() {
  // Starts from an empty document, so unlike saveConfigJson it merges nothing: the file ends up
  // with this one key.
  Json::Value doc(Json::objectValue);
  doc["draw_tool_favorites"] = g_settings.drawToolFavorites;
  makeDirectories(currentDirectory() + "/conf");
  std::string error;
  if (!tillerbay::writeJsonFile(doc, confPath("draw_tool_favorites.json"), &error))
    traceUtf8("[Config] conf/draw_tool_favorites.json 写入失败: " + error + "\n");
}

// Returns to the state before FontInit, so saveConfigJson does nothing until the next load. The
// font height provider and the web service hosts are not reset.
void resetAppSettingsForTest() {
  g_settings = AppSettings{};
  setUiFontSize(kDefaultFontSize);
  g_keptUserValues.clear();
  g_configNotOpened = false;
  g_loaded.store(false);
}
