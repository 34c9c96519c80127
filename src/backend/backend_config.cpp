/*
 * Loads conf/backend.json into one process-wide settings object, answers questions about simulated
 * accounts and market-data accounts from it, and writes single md_account entries back to the
 * file. A load first returns the object to its defaults, then overlays each usable value; an
 * unusable one keeps its default or is skipped, and is reported through warn, so a bad setting
 * never stops start-up. The md_account entries can change while other threads read them and have
 * their own mutex, and the simulated-CTP override is atomic; the other fields carry no lock, so
 * load before starting threads that read them. Saving needs an earlier load, because that is what
 * records the file's path.
 */
#include "backend/backend_config.h"

#include <json/json.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>

#include "core/startup_problems.h"
#include "platform/os/files.h"
#include "shared/records/wire_records.h"
#include "shared/runtime/worker_trace.h"

namespace {

// Shared by the first construction, the reset and the warning for a bad initial_balance, so the
// amount the warning names is the one in force.
constexpr double kDefaultInitialBalance = 500000.0;

// The object is built on first use and never freed, so threads still running at process exit can
// go on reading it. References handed out by backendConfig() stay valid for the whole run.
BackendConfig& storage() {
  static BackendConfig* c = [] {
    auto* p = new BackendConfig{};
    std::memset(static_cast<void*>(p), 0, sizeof(BackendConfig));
    // The memset has also wiped this atomic, so it is constructed again in place. It must start at
    // -1, meaning no override: isPaperCtpEnabled would take a 0 as "forced off" and ignore the
    // configured switch.
    new (&p->paperCtpOverride) std::atomic<int32_t>(-1);
    copyFixedText(p->nodeId, "local");
    p->resetOnLogin = 1;
    p->initialBalance = kDefaultInitialBalance;
    p->tickStart = -1;
    return p;
  }();
  return *c;
}

// Declared ahead of its definition because resetToDefaults below already needs the lock.
std::mutex& mdAccountMutex();

// A value of the file that cannot be used: traced, and said to the user as a problem of the file
// with what is used instead.
void warn(const char* format, ...) KS_PRINTF_LIKE(1, 2);
// Text beyond 1023 bytes is cut off, and a message that cannot be formatted is dropped. The
// problem is filed under storage().path, so the path has to be set before the first call;
// loadBackendConfig does that right after its reset.
void warn(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return;
  workerTrace("[BACKEND-CFG] [!] %s", text);
  reportStartupProblem(storage().path, text);
}

// Returns every setting to its default except nodeId, which is carried across: a reload whose file
// has no usable node_id keeps the id already in force. A field added to BackendConfig needs a line
// here, or a value from an earlier load survives the next one.
void resetToDefaults(BackendConfig& c) {
  char node[33];
  std::memcpy(node, c.nodeId, sizeof node);
  std::memset(c.path, 0, sizeof c.path);
  c.loadStatus = BackendConfig::kNotLoaded;
  c.workerThreadCount = 0;
  std::memset(c.accounts, 0, sizeof c.accounts);
  c.accountCount = 0;
  std::memset(c.sdkDir, 0, sizeof c.sdkDir);
  std::memset(c.tradeInterface, 0, sizeof c.tradeInterface);
  std::memset(c.mdInterface, 0, sizeof c.mdInterface);
  c.mdSwitchAllow = 0;
  {
    // The entries and their configured flags are cleared under one lock, so a concurrent
    // readMdAccount sees either the old entry or none.
    std::lock_guard<std::mutex> lk(mdAccountMutex());
    std::memset(c.mdAccount, 0, sizeof c.mdAccount);
    std::memset(c.mdAccountConfigured, 0, sizeof c.mdAccountConfigured);
  }
  c.paperEnable = 0;
  // Loading also drops an override set earlier; whoever wants one must call setPaperCtpOverride
  // after the load.
  c.paperCtpOverride.store(-1);
  std::memset(c.tickCsv, 0, sizeof c.tickCsv);
  c.speedX100 = 0;
  c.resetOnLogin = 1;
  c.initialBalance = kDefaultInitialBalance;
  c.tickStart = -1;
  std::memset(c.tickDays, 0, sizeof c.tickDays);
  c.tickDayCount = 0;
  std::memset(c.morePaperAccounts, 0, sizeof c.morePaperAccounts);
  c.morePaperAccountCount = 0;
  c.remoteListen = 0;
  std::memset(c.remoteAddress, 0, sizeof c.remoteAddress);
  c.remoteCommandPort = 0;
  c.remoteStreamPort = 0;
  std::memset(c.remoteCertFile, 0, sizeof c.remoteCertFile);
  std::memset(c.remoteKeyFile, 0, sizeof c.remoteKeyFile);
  std::memset(c.remoteTokenSha256, 0, sizeof c.remoteTokenSha256);
  std::memcpy(c.nodeId, node, sizeof node);
}

// Parallel tables: the key at an index belongs to the kind at the same index, so "BINANCE" at
// index 4 is kind 7. Kinds 4, 5 and 6 have no key and therefore can be neither configured nor
// saved. A new pair needs both arrays and the loop bounds of 5 changed together.
const char* const kMdKeys[5] = {"CTP", "OPENCTP", "SIMNOW", "SOPT", "BINANCE"};
const int kMdKinds[5] = {0, 1, 2, 3, 7};

// The match is exact and case-sensitive: "ctp" gives -1, which applyMdAccount reports as an
// unknown key.
int kindOfMdKey(const std::string& key) {
  for (int i = 0; i < 5; ++i)
    if (key == kMdKeys[i]) return kMdKinds[i];
  return -1;
}

// All outcomes but Parsed leave a load with the defaults, yet they differ for a save: Missing lets
// save_md_account create the file, while Unreadable and ParseFailed make it refuse, so the user's
// file is not overwritten.
enum class ReadOutcome { Missing, Unreadable, ParseFailed, Parsed };

// A file that is there but cannot be opened or read (no right, a loop of links, a folder, an I/O
// error) is not a missing file: it is reported and never replaced.
ReadOutcome readJsonFile(const std::string& path, Json::Value& root, std::string& errors) {
  std::error_code ec;
  // symlink_status looks at the link itself and not at its target. A link whose target is gone
  // thus counts as present and ends as Unreadable when the open fails, instead of being taken for
  // a missing file and replaced.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return ReadOutcome::Missing;
  // Tested before the open because on some platforms a directory opens as a stream and fails only
  // when read.
  if (std::filesystem::is_directory(path, ec)) return ReadOutcome::Unreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadOutcome::Unreadable;
  Json::CharReaderBuilder b;
  b["allowComments"] = true;
  // Comments stay attached to the parsed values, so the user's own remarks are written back when
  // save_md_account rewrites the document.
  b["collectComments"] = true;
  const bool parsed = Json::parseFromStream(b, in, &root, &errors);
  // Checked before the parse result: an I/O error in the middle of the file also makes the parse
  // fail, and would otherwise be reported as a syntax error.
  if (in.bad()) return ReadOutcome::Unreadable;
  // The top level must be an object, since callers go on to look up members by name; a valid file
  // holding just an array or a number counts as a failed parse.
  return parsed && root.isObject() ? ReadOutcome::Parsed : ReadOutcome::ParseFailed;
}

// Renders a value for a warning: a string comes back without quotes, anything else as JSON on a
// single line, with UTF-8 left readable instead of escaped.
std::string jsonText(const Json::Value& v) {
  if (v.isString()) return v.asString();
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  w["emitUTF8"] = true;
  return Json::writeString(w, v);
}

// Replaces the file through a temporary sibling and a rename so that a crash never leaves half a file.
bool writeJsonFileAtomically(const std::string& path, const Json::Value& root, std::string& failure) {
  Json::StreamWriterBuilder w;
  w["indentation"] = "  ";
  w["emitUTF8"] = true;
  const std::string text = Json::writeString(w, root) + "\n";
  std::error_code ec;
  // The error code is not examined here; success is judged by replaceFileContents alone, which
  // also fills in the failure text.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return platform::os::replaceFileContents(path, text, platform::os::FileAccess::Normal, &failure);
}

// md_account entries are read by the market-data gate and the commands while a save may change one:
// every read and write of them takes this lock, so no reader sees half an entry.
std::mutex& mdAccountMutex() {
  static std::mutex m;
  return m;
}

// Makes an entry visible to readMdAccount, or with a null entry clears it and marks the kind as
// not configured. The copy is prepared before the lock is taken, which keeps the locked part to
// two assignments. kind is used as an index unchecked, so callers pass only kinds found in
// kMdKinds.
void publishMdAccount(BackendConfig& c, int kind, const MdAccountEntry* entry) {
  MdAccountEntry safe{};
  if (entry != nullptr) {
    copyFixedText(safe.account_id, entry->account_id);
    copyFixedText(safe.broker_id, entry->broker_id);
    copyFixedText(safe.investor_id, entry->investor_id);
  }
  std::lock_guard<std::mutex> lk(mdAccountMutex());
  c.mdAccount[kind] = safe;
  c.mdAccountConfigured[kind] = entry != nullptr ? 1 : 0;
}

// A non-empty string that does not start with a NUL (such a text would be stored as an empty name).
bool isNameText(const Json::Value& v) { return v.isString() && !v.asString().empty() && v.asString()[0] != '\0'; }

// A switch of the paperctp block: a boolean, a number (not 0 is true) or null (false) has a truth
// value; a text, an array or an object has none and is reported, the default staying.
bool truthValue(const Json::Value& block, const char* key, bool fallback) {
  // Only an absent key yields the fallback. A key that is present with null counts as false, so
  // "reset_on_login": null switches the reset off although its default is on.
  if (!block.isMember(key)) return fallback;
  const Json::Value& v = block[key];
  if (v.isBool() || v.isNumeric() || v.isNull()) return v.asBool();
  warn("paperctp.%s=%s 不是布尔值(须 true/false), 用默认值 %s", key, jsonText(v).c_str(),
              fallback ? "true" : "false");
  return fallback;
}

// An account id of letters, digits, '_' and '-', at most 32 characters: it names folders and log files.
bool isPlainAccountId(const std::string& id) {
  if (id.empty() || id.size() > 32) return false;
  // The cast matters: std::isalnum is undefined for negative values, which the bytes of UTF-8 text
  // become where char is signed.
  for (char ch : id)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-') return false;
  return true;
}

// Appends the usable ids to the list, which the reset has emptied. A rejected entry takes no slot,
// so the stored ids stay contiguous and in file order; configuredPaperAccounts returns them in
// that order.
void applyMorePaperAccounts(BackendConfig& c, const Json::Value& list) {
  if (!list.isArray()) {
    warn("paperctp.more_accounts 不是数组, 整项忽略(只有 PAPERCTP)");
    return;
  }
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    if (c.morePaperAccountCount == BackendConfig::kMaxMorePaperAccounts) {
      warn("paperctp.more_accounts 超过上限 %d 个, 其余已忽略", BackendConfig::kMaxMorePaperAccounts);
      return;
    }
    // Anything but a string becomes an empty id, which isPlainAccountId then refuses, so one
    // warning covers wrong types, bad characters, excess length and repeats.
    const std::string id = list[i].isString() ? list[i].asString() : std::string();
    // PAPERCTP is built in and counts as taken from the start. Comparison is case-sensitive, so
    // "paperctp" would be a separate account.
    bool repeated = id == "PAPERCTP";
    for (int k = 0; k < c.morePaperAccountCount; ++k) repeated = repeated || id == c.morePaperAccounts[k];
    if (!isPlainAccountId(id) || repeated) {
      warn("paperctp.more_accounts[%u]=%s 须为不重复的账户号(字母、数字、_ 或 -, 至多 32 个), 已跳过",
                  static_cast<unsigned>(i), jsonText(list[i]).c_str());
      continue;
    }
    copyFixedText(c.morePaperAccounts[c.morePaperAccountCount++], id.c_str());
  }
}

// The order of the steps matters: tick_csv is read before tick_days, which fills it in only when
// it is still empty, and both come before the check that an enabled simulation has something to
// replay.
void applyPaperCtp(BackendConfig& c, const Json::Value& p) {
  if (!p.isObject()) {
    warn("paperctp 不是对象, 整节忽略(回测功能关闭)");
    return;
  }
  // Used only to warn about unknown names. A key newly read below must be added here too, or users
  // are told it has no effect.
  static const char* const kKnownPaperKeys[] = {"enable",      "tick_csv",       "tick_days",       "more_accounts",
                                                "speed_x100",  "reset_on_login", "initial_balance", "tick_start"};
  for (const std::string& name : p.getMemberNames()) {
    // Names starting with an underscore pass silently, which leaves room for notes inside the
    // block.
    if (!name.empty() && name[0] == '_') continue;
    bool known = false;
    for (const char* k : kKnownPaperKeys) known = known || name == k;
    if (!known)
      warn("未知配置项 \"paperctp.%s\" —— **本程序不读它**, 写了也不生效(拼错? 已废弃?): %s", name.c_str(), c.path);
  }
  c.paperEnable = truthValue(p, "enable", false) ? 1 : 0;
  if (p.isMember("tick_csv") && p["tick_csv"].isString()) copyFixedText(c.tickCsv, p["tick_csv"].asCString());
  if (p.isMember("tick_days")) {
    const Json::Value& days = p["tick_days"];
    // The list is taken whole or not at all: one empty, non-text or overlong entry rejects it, so
    // a replay never runs with a day silently left out. The strict size comparison keeps room for
    // the terminating NUL.
    bool ok = days.isArray() && days.size() <= BackendConfig::kMaxTickDays;
    for (Json::ArrayIndex i = 0; ok && i < days.size(); ++i)
      ok = days[i].isString() && !days[i].asString().empty() && days[i].asString().size() < sizeof c.tickDays[0];
    if (ok) {
      for (Json::ArrayIndex i = 0; i < days.size(); ++i) copyFixedText(c.tickDays[i], days[i].asCString());
      c.tickDayCount = static_cast<int32_t>(days.size());
      // The first day is the source of everything that reads one file.
      if (c.tickDayCount > 0 && c.tickCsv[0] == '\0') copyFixedText(c.tickCsv, c.tickDays[0]);
    } else {
      warn("paperctp.tick_days 须为至多 %d 个非空路径文本的数组, 已忽略(只放 tick_csv)",
                  BackendConfig::kMaxTickDays);
    }
  }
  if (p.isMember("more_accounts")) applyMorePaperAccounts(c, p["more_accounts"]);
  if (c.paperEnable && c.tickCsv[0] == '\0')
    warn("paperctp.enable=true 但未配 tick_csv —— 登录后无行情可回放");
  if (p.isMember("speed_x100")) {
    const Json::Value& v = p["speed_x100"];
    if (v.isInt() && v.asInt() >= 0 && v.asInt() <= 100000)
      c.speedX100 = v.asInt();
    else
      warn("paperctp.speed_x100=%s 越界(允许 0..100000, 0=全速), 用默认全速", jsonText(v).c_str());
  }
  if (p.isMember("reset_on_login")) c.resetOnLogin = truthValue(p, "reset_on_login", c.resetOnLogin != 0) ? 1 : 0;
  if (p.isMember("initial_balance")) {
    const Json::Value& v = p["initial_balance"];
    if (v.isNumeric() && v.asDouble() > 0)
      c.initialBalance = v.asDouble();
    else
      warn("paperctp.initial_balance 非法(须>0), 用默认 %.0f", kDefaultInitialBalance);
  }
  if (p.isMember("tick_start")) {
    const Json::Value& v = p["tick_start"];
    int h = -1, m = -1, s = -1;
    // tail catches anything after the seconds: "09:30:00" converts three items, while "09:30:00x"
    // converts four and is refused.
    char tail = 0;
    const bool ok = v.isString() && std::sscanf(v.asCString(), "%d:%d:%d%c", &h, &m, &s, &tail) == 3 && h >= 0 &&
                    h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
    if (ok)
      c.tickStart = h * 10000 + m * 100 + s;
    else
      warn("paperctp.tick_start=\"%s\" 非法(须 HH:MM:SS), 改为自动取 csv 首行时间",
                  jsonText(v).c_str());
  }
}

// Each usable entry is published by itself; a refused one is skipped without affecting the others,
// and its kind stays unconfigured after the reset.
void applyMdAccount(BackendConfig& c, const Json::Value& md) {
  if (!md.isObject()) {
    warn("md_account 不是对象, 整段忽略");
    return;
  }
  for (const std::string& name : md.getMemberNames()) {
    const int kind = kindOfMdKey(name);
    if (kind < 0) {
      warn("md_account 里有无法识别的交易所键 \"%s\", 已忽略(有效键: CTP/OPENCTP/SIMNOW/SOPT/BINANCE)",
                  name.c_str());
      continue;
    }
    const Json::Value& v = md[name];
    if (!v.isObject()) {
      warn("md_account[\"%s\"] 不是对象, 已忽略", name.c_str());
      continue;
    }
    MdAccountEntry e{};
    if (v.isMember("account_id") && v["account_id"].isString()) copyFixedText(e.account_id, v["account_id"].asCString());
    if (v.isMember("broker_id") && v["broker_id"].isString()) copyFixedText(e.broker_id, v["broker_id"].asCString());
    if (v.isMember("investor_id") && v["investor_id"].isString())
      copyFixedText(e.investor_id, v["investor_id"].asCString());
    // An account is located either by account_id alone or by broker_id and investor_id together.
    // An entry with only a broker_id is refused, while one with only an account_id passes.
    if (e.account_id[0] == '\0' && (e.broker_id[0] == '\0' || e.investor_id[0] == '\0')) {
      warn("md_account[\"%s\"] 定位字段不足(需要 account_id, 或 broker_id + investor_id), 已忽略",
                  name.c_str());
      continue;
    }
    publishMdAccount(c, kind, &e);
  }
}

// 64 hex digits at four bits each make the 256 bits of a SHA-256 digest. Both letter cases are
// accepted, and the text is stored as written.
bool isHexDigest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char ch : text)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

// Every field is required: a half-configured listener stays off rather than guessing.
void applyRemoteListen(BackendConfig& c, const Json::Value& v, const std::string& root) {
  if (!v.isObject()) {
    warn("remote_listen 不是对象, 整节忽略(远程前端监听关闭, 只听 127.0.0.1)");
    return;
  }
  // A missing member and one of the wrong type both come back as empty text, or as 0 from port
  // below, so the checks further down handle the two alike.
  auto text = [&v](const char* key) { return v.isMember(key) && v[key].isString() ? v[key].asString() : std::string(); };
  auto port = [&v](const char* key) {
    return v.isMember(key) && v[key].isInt() && v[key].asInt() >= 1 && v[key].asInt() <= 65535 ? v[key].asInt() : 0;
  };
  // Relative paths are taken from the program root: with root "/opt/app", "conf/a.pem" becomes
  // "/opt/app/conf/a.pem". An empty path stays empty, as prefixing it would hide the missing
  // setting from the check below.
  auto inRoot = [&root](const std::string& path) {
    return path.empty() || std::filesystem::path(path).is_absolute() ? path : root + "/" + path;
  };
  const std::string address = text("address");
  const std::string cert = inRoot(text("cert_file"));
  const std::string key = inRoot(text("key_file"));
  const std::string digest = text("token_sha256");
  const int commandPort = port("command_port");
  const int streamPort = port("stream_port");
  // Holds the first rule that is broken; later ones are not reached, so a user may have to correct
  // several settings one after another. Lengths are tested after the root has been prefixed, on
  // the text that is actually stored.
  const char* bad = nullptr;
  if (address.empty() || address.size() >= sizeof c.remoteAddress)
    bad = "address 须为监听地址(IP 字符串)";
  else if (commandPort == 0 || streamPort == 0 || commandPort == streamPort)
    bad = "command_port / stream_port 须为 1..65535 且互不相同";
  else if (cert.empty() || cert.size() >= sizeof c.remoteCertFile || key.empty() || key.size() >= sizeof c.remoteKeyFile)
    bad = "cert_file / key_file 须为证书与私钥的 PEM 文件路径";
  else if (!isHexDigest(digest))
    bad = "token_sha256 须为访问令牌的 SHA-256 摘要(64 位十六进制)";
  if (bad != nullptr) {
    warn("remote_listen 配置不全或非法(%s), 远程前端监听关闭, 只听 127.0.0.1", bad);
    return;
  }
  // Nothing is written to the configuration before all checks have passed, and remoteListen is
  // raised last, so a refused block leaves every remote field at its default.
  copyFixedText(c.remoteAddress, address.c_str());
  c.remoteCommandPort = commandPort;
  c.remoteStreamPort = streamPort;
  copyFixedText(c.remoteCertFile, cert.c_str());
  copyFixedText(c.remoteKeyFile, key.c_str());
  copyFixedText(c.remoteTokenSha256, digest.c_str());
  c.remoteListen = 1;
}

}  // namespace

// The reference is writable and unlocked. Read md_account entries through readMdAccount instead,
// because a save may be replacing one at that moment.
BackendConfig& backendConfig() { return storage(); }

// The reverse of kindOfMdKey. Null for a kind without a key, including negative and too large
// values; save_md_account relies on this as its range check.
const char* mdAccountKeyOf(int exchangeType) noexcept {
  for (int i = 0; i < 5; ++i)
    if (kMdKinds[i] == exchangeType) return kMdKeys[i];
  return nullptr;
}

// The case numbers are written out, so a change to the load-status constants of BackendConfig has
// to be repeated here.
const char* backendConfigLoadStatusText(int status) noexcept {
  switch (status) {
    case 0: return "未装载";
    case 1: return "文件不存在";
    case 2: return "解析失败";
    case 3: return "已装载";
    case 4: return "读取失败";
    default: return "?";
  }
}

bool readMdAccount(int exchangeType, MdAccountEntry& out) {
  // Cleared before the range check, so the caller gets an empty entry whenever the result is
  // false.
  std::memset(&out, 0, sizeof out);
  if (exchangeType < 0 || exchangeType > 7) return false;
  const BackendConfig& c = storage();
  std::lock_guard<std::mutex> lk(mdAccountMutex());
  // Entry and flag are read under the same lock and therefore belong together.
  out = c.mdAccount[exchangeType];
  return c.mdAccountConfigured[exchangeType] != 0;
}

bool isPaperCtpEnabled() noexcept {
  const BackendConfig& c = storage();
  const int32_t o = c.paperCtpOverride.load(std::memory_order_acquire);
  // An override of 0 or more wins over the file: with enable=true in the file and an override of 0
  // the answer is false. Any negative value hands the decision back to the file.
  return o >= 0 ? o != 0 : c.paperEnable != 0;
}

// Tells whether the id names a simulated account, not whether the simulation is on: PAPERCTP is
// recognised even while isPaperCtpEnabled() is false.
bool isConfiguredPaperAccount(const char* accountId) noexcept {
  if (accountId == nullptr || *accountId == '\0') return false;
  if (std::strcmp(accountId, "PAPERCTP") == 0) return true;
  const BackendConfig& c = storage();
  for (int i = 0; i < c.morePaperAccountCount && i < BackendConfig::kMaxMorePaperAccounts; ++i)
    if (std::strcmp(accountId, c.morePaperAccounts[i]) == 0) return true;
  return false;
}

// Removes real accounts from the further simulated ones in place, keeping the order of the rest.
// It has to follow loadBackendConfig, which rebuilds the list. With an empty function nothing is
// removed.
void keepRealAccountsOutOfPaper(const std::function<bool(const char* accountId)>& isRealAccount) {
  BackendConfig& c = storage();
  int kept = 0;
  for (int i = 0; i < c.morePaperAccountCount && i < BackendConfig::kMaxMorePaperAccounts; ++i) {
    if (isRealAccount && isRealAccount(c.morePaperAccounts[i])) {
      warn("paperctp.more_accounts 里的 %s 也是实盘账户, 不作模拟账户(仍按实盘账户登录)", c.morePaperAccounts[i]);
      continue;
    }
    // Closes the gap left by a removed id. With A, B, C and B real, A stays in slot 0, C moves
    // from slot 2 to slot 1 and kept ends at 2; the loop below then clears slot 2.
    if (kept != i) std::memcpy(c.morePaperAccounts[kept], c.morePaperAccounts[i], sizeof c.morePaperAccounts[i]);
    ++kept;
  }
  // Needs the old count to find the left-over slots, so the count is updated only afterwards.
  for (int i = kept; i < c.morePaperAccountCount; ++i) std::memset(c.morePaperAccounts[i], 0, sizeof c.morePaperAccounts[i]);
  c.morePaperAccountCount = kept;
}

// PAPERCTP always comes first, so the result is never empty; the further ids follow in configured
// order.
std::vector<std::string> configuredPaperAccounts() {
  std::vector<std::string> ids{"PAPERCTP"};
  const BackendConfig& c = storage();
  for (int i = 0; i < c.morePaperAccountCount && i < BackendConfig::kMaxMorePaperAccounts; ++i)
    ids.emplace_back(c.morePaperAccounts[i]);
  return ids;
}

// The release store pairs with the acquire load in isPaperCtpEnabled. The value holds until the
// next load or reset, which puts -1 back.
void setPaperCtpOverride(int32_t value) noexcept { storage().paperCtpOverride.store(value, std::memory_order_release); }

void resetBackendConfigForTest() {
  BackendConfig& c = storage();
  // Set before the reset, because resetToDefaults deliberately keeps whatever node id it finds.
  copyFixedText(c.nodeId, "local");
  resetToDefaults(c);
}

void loadBackendConfig(const char* root) {
  BackendConfig& c = storage();
  resetToDefaults(c);
  const std::string r = (root == nullptr || *root == '\0') ? std::string(".") : std::string(root);
  // Must come after the reset, which clears the path, and before anything that calls warn. It is
  // kept even when the file is missing, so save_md_account can create the file there.
  std::snprintf(c.path, sizeof c.path, "%s/conf/backend.json", r.c_str());

  Json::Value doc;
  std::string errors;
  const ReadOutcome read = readJsonFile(c.path, doc, errors);
  if (read == ReadOutcome::Missing) {
    c.loadStatus = BackendConfig::kFileMissing;
    workerTrace("[BACKEND-CFG] 配置文件不存在, 全部使用默认值: %s", c.path);
    return;
  }
  if (read == ReadOutcome::Unreadable) {
    c.loadStatus = BackendConfig::kReadFailed;
    workerTrace("[BACKEND-CFG] [X] 配置文件存在但无法读取, 全部回落默认值(文件保持不动): %s", c.path);
    reportStartupProblem(c.path, "配置文件存在但无法读取, 全部使用默认值(文件保持不动)");
    return;
  }
  if (read != ReadOutcome::Parsed) {
    c.loadStatus = BackendConfig::kParseFailed;
    workerTrace("[BACKEND-CFG] [X] 配置文件解析失败, 全部回落默认值: %s\n  解析器: %s", c.path, errors.c_str());
    reportStartupProblem(c.path, "配置文件解析失败, 全部使用默认值(文件保持不动)");
    return;
  }
  c.loadStatus = BackendConfig::kLoaded;

  if (doc.isMember("worker_thread_count")) {
    // A whole number written as 4.0 is accepted and 2.5 is not. The range is compared as double,
    // and the cast to int32_t follows only once the value is known to fit.
    const Json::Value& v = doc["worker_thread_count"];
    // The range is checked on the number as read: a value beyond 64 bits is no count either.
    if (!v.isIntegral()) {
      warn("worker_thread_count 不是整数, 用默认值 %d", 0);
    } else if (v.asDouble() < 0 || v.asDouble() > BackendConfig::kMaxWorkerThreads) {
      warn("worker_thread_count=%s 越界(允许 0..%d), 钳回默认值 %d", jsonText(v).c_str(), BackendConfig::kMaxWorkerThreads, 0);
    } else {
      c.workerThreadCount = static_cast<int32_t>(v.asDouble());
    }
  }
  if (doc.isMember("node_id")) {
    const Json::Value& v = doc["node_id"];
    if (!isNameText(v))
      warn("node_id 不是非空字符串, 用默认值 \"%s\"", c.nodeId);
    else if (v.asString().size() > 32)
      warn("node_id 超长(>%d), 用默认值 \"%s\"", 32, c.nodeId);
    else
      copyFixedText(c.nodeId, v.asCString());
  }
  // A missing or empty list is only traced, not reported as a start-up problem, because the
  // stand-alone program takes its accounts from the login window. A value of the wrong type is a
  // mistake in either setup and goes through warn.
  if (!doc.isMember("accounts")) {
    workerTrace("[BACKEND-CFG] [!] 未配 accounts —— 后端将**不登录任何账户**(只跑事件环)。C/S 部署必须配, 单机版由登录窗决定不看这里。");
  } else if (!doc["accounts"].isArray()) {
    warn("accounts 不是数组, 整项忽略(将不登录任何账户)");
  } else if (doc["accounts"].empty()) {
    workerTrace("[BACKEND-CFG] [!] accounts 是空数组 —— 后端将不登录任何账户");
  } else {
    const Json::Value& a = doc["accounts"];
    for (Json::ArrayIndex i = 0; i < a.size(); ++i) {
      if (c.accountCount >= BackendConfig::kMaxAccounts) {
        warn("accounts 超过上限 %d 条, 其余已忽略", BackendConfig::kMaxAccounts);
        break;
      }
      if (!isNameText(a[i])) {
        warn("accounts[%u] 不是非空字符串, 已跳过", i);
        continue;
      }
      // The slot advances only for a stored name, so skipped entries leave no holes below
      // accountCount.
      copyFixedText(c.accounts[c.accountCount++], a[i].asCString());
    }
  }
  // cap travels with the pointer because sizeof on field would give the size of a pointer, not of
  // the array behind it.
  struct TextKey { const char* key; char* field; std::size_t cap; };
  const TextKey texts[] = {{"sdk_dir", c.sdkDir, sizeof c.sdkDir},
                           {"trade_interface", c.tradeInterface, sizeof c.tradeInterface},
                           {"md_interface", c.mdInterface, sizeof c.mdInterface}};
  for (const TextKey& t : texts) {
    if (!doc.isMember(t.key)) continue;
    if (doc[t.key].isString())
      copyFixedText(t.field, t.cap, doc[t.key].asCString());
    else
      warn("%s 不是字符串, 已忽略(沿用账户表里的值)", t.key);
  }
  if (doc.isMember("md_switch_policy")) {
    // Only the exact lower-case words count: "Allow" is reported, and switching stays forbidden as
    // the reset left it.
    const Json::Value& v = doc["md_switch_policy"];
    if (v.isString() && v.asString() == "allow")
      c.mdSwitchAllow = 1;
    else if (v.isString() && v.asString() == "forbid")
      c.mdSwitchAllow = 0;
    else
      warn("md_switch_policy=\"%s\" 无法识别(仅 allow/forbid), 用默认值 forbid", jsonText(v).c_str());
  }
  if (doc.isMember("md_account")) applyMdAccount(c, doc["md_account"]);
  // The top-level counterpart of the list in applyPaperCtp: a key that is newly read must be
  // entered here as well, or it is reported as unknown.
  static const char* const kKnown[] = {"worker_thread_count", "node_id", "accounts", "sdk_dir", "trade_interface",
                                       "md_interface", "md_switch_policy", "md_account", "paperctp",
                                       "remote_listen"};
  for (const std::string& name : doc.getMemberNames()) {
    if (!name.empty() && name[0] == '_') continue;
    bool known = false;
    for (const char* k : kKnown) known = known || name == k;
    if (!known)
      warn("未知配置项 \"%s\" —— **本程序不读它**, 写了也不生效(拼错? 已废弃?): %s", name.c_str(),
                  c.path);
  }
  if (doc.isMember("paperctp")) applyPaperCtp(c, doc["paperctp"]);
  // Passes r, not root, so that with a null or empty root the certificate paths are resolved
  // against "." like the configuration file itself.
  if (doc.isMember("remote_listen")) applyRemoteListen(c, doc["remote_listen"], r);
}

// Changes one md_account key, or removes it when entry is null. The file is read afresh instead of
// being rebuilt from memory, so other settings and edits made since the load survive. False means
// that neither the file nor the entry in memory was changed.
bool save_md_account(int exchangeType, const MdAccountEntry* entry) {
  const char* key = mdAccountKeyOf(exchangeType);
  if (key == nullptr) {
    workerTrace("[BACKEND-CFG] [!] save_md_account: exchange_type=%d 无对应配置键, 忽略", exchangeType);
    return false;
  }
  BackendConfig& c = storage();
  // The path is empty until loadBackendConfig has run, and a reset empties it again.
  if (c.path[0] == '\0') {
    workerTrace("[BACKEND-CFG] [!] save_md_account: 尚未 load(), 不知道该写哪个文件");
    return false;
  }
  Json::Value doc;
  std::string errors;
  const ReadOutcome read = readJsonFile(c.path, doc, errors);
  if (read == ReadOutcome::Missing) {
    doc = Json::Value(Json::objectValue);
  } else if (read == ReadOutcome::Unreadable) {
    workerTrace("[BACKEND-CFG] [X] save_md_account: 配置文件存在但无法读取, 保持原文件不动, 未写入: %s", c.path);
    return false;
  } else if (read != ReadOutcome::Parsed) {
    // Never replace a file the user may still repair with one holding a single key.
    workerTrace("[BACKEND-CFG] [X] save_md_account: 配置文件解析失败, 保持原文件不动, 未写入: %s", c.path);
    return false;
  }
  // A md_account of the wrong type is replaced by an empty object, since a member cannot be set on
  // it.
  if (!doc.isMember("md_account") || !doc["md_account"].isObject()) doc["md_account"] = Json::Value(Json::objectValue);
  if (entry != nullptr) {
    Json::Value e(Json::objectValue);
    // The same fixed-size copy that publishMdAccount makes, so the file and the entry in memory
    // hold the same text.
    MdAccountEntry safe{};
    copyFixedText(safe.account_id, entry->account_id);
    copyFixedText(safe.broker_id, entry->broker_id);
    copyFixedText(safe.investor_id, entry->investor_id);
    // Empty fields are left out; a later load treats an absent field as empty, so the entry reads
    // back the same.
    if (safe.account_id[0]) e["account_id"] = safe.account_id;
    if (safe.broker_id[0]) e["broker_id"] = safe.broker_id;
    if (safe.investor_id[0]) e["investor_id"] = safe.investor_id;
    doc["md_account"][key] = e;
  } else {
    doc["md_account"].removeMember(key);
  }
  std::string failure;
  if (!writeJsonFileAtomically(c.path, doc, failure)) {
    workerTrace("[BACKEND-CFG] [!] save_md_account 写盘失败(%s): %s", failure.c_str(), c.path);
    return false;
  }
  // Published only after the write has succeeded: a failed save must not leave a setting in force
  // that would be gone after a restart.
  publishMdAccount(c, exchangeType, entry);
  workerTrace("[BACKEND-CFG] save_md_account 已写入: %s.md_account.%s%s", c.path, key, entry ? "" : " (删除)");
  return true;
}
