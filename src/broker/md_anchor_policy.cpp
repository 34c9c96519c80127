/*
 * Chooses one anchor account per exchange kind for a login batch and makes callers wait for that
 * account's outcome. applyMdPolicy clears the old anchors and resolves new ones from the login set
 * and the configuration; waitForMdAnchor then blocks until publishMdAnchorOutcome reports ready or
 * failed, or time runs out. An empty anchor name means that the kind has no anchor, and the wait
 * lets the caller through. mdPolicyMutex guards names, states and the applied flag; the provider
 * has its own mutex, taken inside it, so a provider must not call functions here that lock either.
 */
#include "broker/md_anchor_policy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shared/records/display_names.h"

std::mutex mdPolicyMutex;
std::condition_variable mdAnchorCondition;
uint8_t mdPolicyApplied = 0;
char mdAnchorAccount[kMdAnchorKinds][33] = {};
uint8_t mdAnchorState[kMdAnchorKinds] = {};

namespace {

std::mutex g_providerMutex;
MdAnchorConfigProvider g_provider;
std::atomic<int> g_waitMs{kMdAnchorWaitSeconds * 1000};

// The provider runs under g_providerMutex. Identifiers are cut to 32, 15 and 127 characters before
// use, and the result counts as configured only with an account id or with both broker and
// investor; a broker alone does not count.
MdAnchorConfig configOf(int kind) {
  std::lock_guard<std::mutex> lock(g_providerMutex);
  if (!g_provider) return {};
  MdAnchorConfig c = g_provider(kind);
  if (c.accountId.size() > 32) c.accountId.resize(32);
  if (c.brokerId.size() > 15) c.brokerId.resize(15);
  if (c.investorId.size() > 127) c.investorId.resize(127);
  c.configured = c.configured && (!c.accountId.empty() || (!c.brokerId.empty() && !c.investorId.empty()));
  return c;
}

const char* dashIfEmpty(const std::string& s) { return s.empty() ? "-" : s.c_str(); }

std::string labelOf(const MdLoginSetEntry* set, int count, int index) {
  if (!set || index < 0 || index >= count) return "-";
  const MdLoginSetEntry& e = set[index];
  if (!e.label.empty()) return e.label;
  if (!e.accountId.empty()) return e.accountId;
  return "-";
}

}  // namespace

void setMdAnchorConfigProvider(MdAnchorConfigProvider provider) {
  std::lock_guard<std::mutex> lock(g_providerMutex);
  g_provider = std::move(provider);
}

const char* mdAnchorConfigKey(int kind) noexcept {
  switch (kind) {
    case 0: return "CTP";
    case 1: return "OPENCTP";
    case 2: return "SIMNOW";
    case 3: return "SOPT";
    case 7: return "BINANCE";
    default: return nullptr;
  }
}

// Outcome 1 is a configured account found in the set, outcome 2 a fallback to the kind's first
// entry, with detail 1 for no usable configuration and 2 for a configured account absent from the
// set. Among duplicates the lowest index wins.
MdAnchorResolution resolveMdAnchor(int kind, const MdLoginSetEntry* set, int count) {
  MdAnchorResolution r;
  if (!set || count <= 0) return r;
  int first = -1;
  for (int i = 0; i < count; ++i)
    if (set[i].exchangeType == kind) {
      first = i;
      break;
    }
  if (first < 0) return r;
  MdAnchorConfig cfg = (kind >= 0 && kind <= 7) ? configOf(kind) : MdAnchorConfig{};
  if (kind < 0 || kind > 7 || !cfg.configured) return {2, first, 1};
  int a = -1;
  if (!cfg.accountId.empty())
    for (int i = 0; i < count; ++i)
      if (set[i].exchangeType == kind && !set[i].accountId.empty() && set[i].accountId == cfg.accountId) {
        a = i;
        break;
      }
  int b = -1;
  if (!cfg.brokerId.empty() && !cfg.investorId.empty())
    for (int i = 0; i < count; ++i)
      if (set[i].exchangeType == kind && !set[i].brokerId.empty() && !set[i].investorId.empty() &&
          set[i].brokerId == cfg.brokerId && set[i].investorId == cfg.investorId) {
        b = i;
        break;
      }
  // The account id outranks broker and investor. If the id matches index 2 and the pair matches
  // index 0, the result is {1, 2, 3}, where detail 3 marks the conflict; if both match index 2,
  // the detail is 0.
  if (a >= 0) return {1, a, static_cast<uint8_t>((b >= 0 && b != a) ? 3 : 0)};
  if (b >= 0) return {1, b, 0};
  return {2, first, 2};
}

void formatMdPolicyMessage(const MdAnchorResolution& r, int kind, const MdLoginSetEntry* set, int count,
                           char out[512]) {
  const char* exchange = exchangeTypeName(kind);
  const char* key = mdAnchorConfigKey(kind);
  if (!key) key = "?";
  std::string label = labelOf(set, count, r.index);
  out[0] = '\0';
  if (r.outcome == 1 && r.detail == 3) {
    std::snprintf(out, 512,
                  "[MD-POLICY] [!!] exchange=%s 配置自相矛盾: account_id 与 broker+investor 指向**不同账户**, 已按 "
                  "account_id 取 [%s]。请修 conf/backend.json 的 md_account.%s",
                  exchange, label.c_str(), key);
  } else if (r.outcome == 1) {
    std::snprintf(out, 512, "[MD-POLICY] exchange=%s 行情锚账户 = [%s] (来源: 配置)", exchange, label.c_str());
  } else if (r.outcome == 2 && r.detail == 1) {
    std::snprintf(out, 512,
                  "[MD-POLICY] exchange=%s 未配行情锚账户, 沿用现状: 取本次第一个账户 [%s]。如需指定请配 "
                  "conf/backend.json 的 md_account.%s",
                  exchange, label.c_str(), key);
  } else if (r.outcome == 2) {
    MdAnchorConfig cfg = (kind >= 0 && kind <= 7) ? configOf(kind) : MdAnchorConfig{};
    std::snprintf(out, 512,
                  "[MD-POLICY] [!] exchange=%s 配置的锚账户(account_id=%s broker=%s investor=%s) "
                  "**不在本次登录集合内**, 已回落到 [%s]。若非本意, 请检查登录勾选或配置",
                  exchange, dashIfEmpty(cfg.accountId), dashIfEmpty(cfg.brokerId), dashIfEmpty(cfg.investorId),
                  label.c_str());
  }
}

void applyMdPolicy(const MdLoginSetEntry* set, int count, const std::function<void(const char*)>& message) {
  // Texts are gathered under the lock and delivered after it is released, so the callback may call
  // functions here that take mdPolicyMutex.
  std::vector<std::string> texts;
  {
    std::lock_guard<std::mutex> lock(mdPolicyMutex);
    mdPolicyApplied = 1;
    for (int k = 0; k < kMdAnchorKinds; ++k) {
      mdAnchorAccount[k][0] = '\0';
      mdAnchorState[k] = kMdAnchorPending;
    }
    if (set && count > 0) {
      for (int k = 0; k < kMdAnchorKinds; ++k) {
        MdAnchorResolution r = resolveMdAnchor(k, set, count);
        if (r.outcome == 0) continue;
        if (r.index >= 0 && r.index < count) {
          std::snprintf(mdAnchorAccount[k], sizeof mdAnchorAccount[k], "%s", set[r.index].accountId.c_str());
        }
        char buf[512];
        formatMdPolicyMessage(r, k, set, count, buf);
        texts.emplace_back(buf);
      }
    }
    // Wakes waiters of an earlier batch, which go through at once if their kind no longer has an
    // anchor and otherwise wait on within their old deadline.
    mdAnchorCondition.notify_all();
  }
  if (message)
    for (const auto& t : texts) message(t.c_str());
}

int waitForMdAnchor(int kind) {
  if (kind < 0 || kind > 7) return kMdGateGo;
  std::unique_lock<std::mutex> lock(mdPolicyMutex);
  if (mdAnchorAccount[kind][0] == '\0') return kMdGateGo;
  if (mdAnchorState[kind] == kMdAnchorReady) return kMdGateGo;
  if (mdAnchorState[kind] == kMdAnchorFailed) return kMdGateAnchorFailed;
  // The deadline is fixed once, so wake-ups for other kinds do not prolong the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_waitMs.load());
  for (;;) {
    if (mdAnchorAccount[kind][0] == '\0') return kMdGateGo;
    if (mdAnchorState[kind] == kMdAnchorReady || mdAnchorState[kind] == kMdAnchorFailed) break;
    if (mdAnchorCondition.wait_until(lock, deadline) == std::cv_status::timeout) {
      // An outcome may arrive just as the wait times out, so the state is read again; ready or
      // failed then leaves through the check at the top of the loop.
      if (mdAnchorAccount[kind][0] == '\0') return kMdGateGo;
      if (mdAnchorState[kind] != kMdAnchorReady && mdAnchorState[kind] != kMdAnchorFailed) return kMdGateTimedOut;
    }
  }
  return (mdAnchorAccount[kind][0] != '\0' && mdAnchorState[kind] == kMdAnchorFailed) ? kMdGateAnchorFailed
                                                                                      : kMdGateGo;
}

void setMdAnchorWaitForTest(int milliseconds) {
  g_waitMs.store(milliseconds > 0 ? milliseconds : kMdAnchorWaitSeconds * 1000);
}

std::string mdAnchorOf(int kind) {
  if (kind < 0 || kind > 7) return {};
  std::lock_guard<std::mutex> lock(mdPolicyMutex);
  if (!mdPolicyApplied) return {};
  return mdAnchorAccount[kind];
}

// Tells a batch without an anchor for the kind from the time before a policy was applied;
// mdAnchorOf returns an empty string in both cases.
bool loginBatchLacksKind(int kind) {
  if (kind < 0 || kind > 7) return false;
  std::lock_guard<std::mutex> lock(mdPolicyMutex);
  return mdPolicyApplied && mdAnchorAccount[kind][0] == '\0';
}

void publishMdAnchorOutcome(int kind, bool ready) {
  if (kind < 0 || kind > 7) return;
  {
    // Writing the state under the mutex keeps the change from falling between a waiter's check and
    // its sleep, where the wake-up would be missed.
    std::lock_guard<std::mutex> lock(mdPolicyMutex);
    mdAnchorState[kind] = ready ? kMdAnchorReady : kMdAnchorFailed;
  }
  mdAnchorCondition.notify_all();
}

void resetMdPolicyForTest() {
  std::lock_guard<std::mutex> lock(mdPolicyMutex);
  mdPolicyApplied = 0;
  for (int k = 0; k < kMdAnchorKinds; ++k) {
    mdAnchorAccount[k][0] = '\0';
    mdAnchorState[k] = kMdAnchorPending;
  }
  mdAnchorCondition.notify_all();
}
