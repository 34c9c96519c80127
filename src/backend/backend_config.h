#pragma once
// conf/backend.json: the back-end node's name, the market-data switch policy, the market-data account
// of each exchange kind, the local simulated CTP's replay and the TLS listener for remote front ends. Loaded once at start-up with reading
// rules that report every bad value and fall back to its default, so the back end always starts.
// Read without a lock after start-up, except the md_account entries: save_md_account changes one
// (file first, memory only after a successful write) and readers take them through readMdAccount.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MdAccountEntry {
  char account_id[33];
  char broker_id[16];
  char investor_id[128];
};
static_assert(sizeof(MdAccountEntry) == 177);

struct BackendConfig {
  enum LoadStatus : uint8_t { kNotLoaded = 0, kFileMissing = 1, kParseFailed = 2, kLoaded = 3, kReadFailed = 4 };
  static constexpr int kMaxWorkerThreads = 32;
  static constexpr int kMaxAccounts = 32;
  static constexpr int kMaxTickDays = 32;
  static constexpr int kMaxMorePaperAccounts = 7;

  char path[512];
  uint8_t loadStatus;
  int32_t workerThreadCount;
  char nodeId[33];
  char accounts[kMaxAccounts][33];
  int32_t accountCount;
  char sdkDir[512];
  char tradeInterface[64];
  char mdInterface[64];
  uint8_t mdSwitchAllow;  // 1 allow, 0 forbid
  MdAccountEntry mdAccount[8];
  uint8_t mdAccountConfigured[8];
  // paperctp block
  uint8_t paperEnable;
  std::atomic<int32_t> paperCtpOverride;  // -1 follow the file, 0 off, 1 on
  char tickCsv[512];
  int32_t speedX100;
  uint8_t resetOnLogin;
  double initialBalance;
  int32_t tickStart;  // HHMMSS, -1 automatic
  char tickDays[kMaxTickDays][512];  // the days replayed one after another; none: tickCsv alone
  int32_t tickDayCount;
  // further simulated accounts beside PAPERCTP, trading on the same local simulated CTP
  char morePaperAccounts[kMaxMorePaperAccounts][33];
  int32_t morePaperAccountCount;
  // remote_listen block: the TLS command and stream servers for remote front ends, beside the
  // loopback ones; only a complete, valid block turns them on
  uint8_t remoteListen;
  char remoteAddress[64];
  int32_t remoteCommandPort;
  int32_t remoteStreamPort;
  char remoteCertFile[512];
  char remoteKeyFile[512];
  char remoteTokenSha256[65];  // the digest of the token remote clients present, never the token
};

BackendConfig& backendConfig();

// Resets to the defaults (keeping the node id), sets the path "<root>/conf/backend.json" ("." for an
// empty root) and applies the reading rules. Never fails; problems are traced.
void loadBackendConfig(const char* root);
// Writes (entry) or removes (null) md_account.<key> of one exchange kind (0 CTP, 1 OPENCTP, 2 SIMNOW,
// 3 SOPT, 7 BINANCE). The file is replaced through a temporary file and a rename; a file that does not
// parse, or exists and cannot be opened or read, is reported and left untouched. False when refused or the write failed.
bool save_md_account(int exchangeType, const MdAccountEntry* entry);

// A copy of one md_account entry taken under the lock its writer holds; true when it is configured.
bool readMdAccount(int exchangeType, MdAccountEntry& out);

// The md_account key of an exchange kind, or null for kinds without one.
const char* mdAccountKeyOf(int exchangeType) noexcept;
const char* backendConfigLoadStatusText(int status) noexcept;

bool isPaperCtpEnabled() noexcept;
// PAPERCTP, or one of the further simulated accounts the paperctp block names (paperctp.more_accounts).
bool isConfiguredPaperAccount(const char* accountId) noexcept;
// Takes out of the further simulated accounts every id that is also a real account's (isRealAccount
// true), each said as a problem of the file: that account keeps trading as the real one. Start-up only.
void keepRealAccountsOutOfPaper(const std::function<bool(const char* accountId)>& isRealAccount);
// PAPERCTP first, then the further simulated accounts in their configured order.
std::vector<std::string> configuredPaperAccounts();
// The back-test switch: -1 follow the file, 0 off, 1 on.
void setPaperCtpOverride(int32_t value) noexcept;
// Program-start defaults (node id "local"); tests use it between cases.
void resetBackendConfigForTest();
