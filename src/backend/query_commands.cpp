/*
 * Answers three groups of node commands, each through a handler that starts from makeNodeResponse
 * and reports failure as a result code with a text. The first two call the program database
 * functions directly and turn exceptions into refusals. The third translates the command into a
 * BackendQueryRequest, picks an account worker and queues a call of the installed runner, so its
 * reply says only whether the query was accepted. The runner is shared between threads and is
 * replaced and copied under one mutex. installQueryCommands connects the handlers to the command
 * router.
 */
#include "backend/query_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "backend/account_slot_table.h"
#include "backend/backend_query_db.h"
#include "shared/runtime/account_worker.h"
#include "backend/multileg_commands.h"
#include "backend/node_command_router.h"
#include "backend/node_command_support.h"
#include "db/multileg_contract_data.h"
#include "db/program_database.h"
#include "db/rate_and_maker_data.h"
#include "db/trade_account_data.h"

namespace {

std::mutex g_runnerMutex;
BackendQueryRunner g_runner;  // guarded by g_runnerMutex

// Sets code and text while keeping the request id. Accepted queries use it too, with kResultOk and
// "query queued".
QKResponse refuse(QKResponse r, int32_t code, const char* text) {
  setResponse(r, r.requestId, code, text);
  return r;
}

void textBody(QKResponse& r, const char* text) {
  copyUtf8Text(reinterpret_cast<char*>(r.body), sizeof r.body, text);
  r.bodyLength = 0;  // the command server sends the text up to its NUL
}

// The payload as a text: its bytes when a length is given, else up to its NUL.
std::string payloadText(const QKCommand& c) {
  const std::size_t cap = sizeof c.payload;
  std::size_t n = c.payloadLength > 0 ? std::min<std::size_t>(static_cast<std::size_t>(c.payloadLength), cap)
                                      : strnlen(reinterpret_cast<const char*>(c.payload), cap);
  // The second bound cuts at a NUL inside the given length: length 10 with a NUL at index 4 yields
  // 4 bytes.
  return std::string(reinterpret_cast<const char*>(c.payload), strnlen(reinterpret_cast<const char*>(c.payload), n));
}

// The worker of the command: by account id, or the only logged-in one without an id.
AccountWorker* selectWorker(const std::string& accountId) {
  AccountSlotTable& slots = accountSlotTable();
  if (!accountId.empty()) {
    // An unknown id gives null; there is no fallback to another account's worker.
    const int slot = slots.findAccountSlot(accountId.c_str());
    return slot >= 0 ? slots.worker(slot) : nullptr;
  }
  AccountWorker* found = nullptr;
  for (int slot = 0; slot < kAccountSlotCount; ++slot) {
    const uint32_t state = slots.state(slot) & kSlotStateMask;
    // A slot being torn down still counts as a candidate, so it can also make the choice
    // ambiguous.
    if (state != kSlotActive && state != kSlotTearingDown) continue;
    AccountWorker* worker = slots.worker(slot);
    if (worker == nullptr) continue;
    // With two candidates the command is refused instead of going to whichever slot comes first.
    if (found != nullptr) return nullptr;  // ambiguous
    found = worker;
  }
  return found;
}

}  // namespace

void installBackendQueryRunner(BackendQueryRunner runner) {
  std::lock_guard<std::mutex> lock(g_runnerMutex);
  g_runner = std::move(runner);
}

int64_t parseDecimalId(const std::string& text) noexcept {
  // Reading stops at the first character that is not part of the number, so "12ab" gives 12.
  // Values beyond the 64-bit range are held at its limits.
  return std::strtoll(text.c_str(), nullptr, 10);
}

QKResponse handlePositionImportCommand(const QKCommand& c) {
  QKResponse r = makeNodeResponse(c);
  try {
    if (c.code != 140 && c.code != 141) return refuse(r, kResultNotSupported, "not a strategy passthrough command");
    const std::string accountId = commandText(c.accountId);
    if (accountId.empty()) return refuse(r, kResultInvalidArgument, "未指定账户");
    ProgramDatabase& pdb = nodeCommandDatabase();
    if (c.code == 140) {
      // The flag is answered as text, and any nonzero stored value reads as "1".
      textBody(r, getPositionImportFlag(pdb, accountId.c_str()) != 0 ? "1" : "0");
    } else {
      // For 141 the direction field carries the new flag value; success leaves the reply as it was
      // created.
      setPositionImportFlag(pdb, accountId.c_str(), c.direction);
    }
    return r;
  } catch (const std::exception& e) {
    return refuse(r, kResultInvalidArgument, e.what());
  } catch (...) {
    return refuse(r, kResultInvalidArgument, "unknown exception in strategy passthrough handler");
  }
}

QKResponse handleLoginDbCommand(const QKCommand& c) {
  QKResponse r = makeNodeResponse(c);
  try {
    ProgramDatabase& pdb = nodeCommandDatabase();
    switch (c.code) {
      case 130: {
        CTPUser user;
        // The record is zeroed before the copy, so a payload shorter than CTPUser leaves its
        // remaining fields empty.
        if (!copyCommandPayload(c, &user, sizeof user) || user.user_id[0] == '\0') {
          return refuse(r, kResultInvalidArgument, "CTPUser payload missing");
        }
        // The last byte of each text is forced to NUL, because a payload may fill a field
        // completely and the fields are used as C strings below.
        user.user_id[sizeof user.user_id - 1] = user.email[sizeof user.email - 1] = '\0';
        user.password[sizeof user.password - 1] = user.web_token[sizeof user.web_token - 1] = '\0';
        // An empty secret or token keeps the stored one: the client never receives them (131).
        if (user.password[0] == '\0' || user.web_token[0] == '\0') {
          // The stored record is found by email, and each of the two fields is filled on its own,
          // so a client can change one and leave the other empty. Without a stored record an empty
          // field stays empty.
          if (auto stored = queryMakerUser(pdb, user.email)) {
            if (user.password[0] == '\0') std::memcpy(user.password, stored->password, sizeof user.password);
            if (user.web_token[0] == '\0') std::memcpy(user.web_token, stored->web_token, sizeof user.web_token);
          }
        }
        storeMakerUser(pdb, user);
        return r;
      }
      case 131: {
        const std::string email = commandText(c.name);
        if (email.empty()) return refuse(r, kResultInvalidArgument, "未指定用户名");
        auto user = queryMakerUser(pdb, email.c_str());
        if (!user) return refuse(r, kResultNotLoggedIn, "用户不存在");
        // The sign-in secret and the web token stay in the back end.
        CTPUser shown = *user;
        // Both arrays are cleared to their full size because the whole record, not just its
        // visible text, is copied into the reply.
        std::memset(shown.password, 0, sizeof shown.password);
        std::memset(shown.web_token, 0, sizeof shown.web_token);
        std::memcpy(r.body, &shown, sizeof shown);
        r.bodyLength = sizeof shown;
        return r;
      }
      case 600:
        replyMultilegCombination(r, pdb, commandText(c.name), commandText(c.accountId), payloadText(c));
        return r;
      case 602:
        storeMultilegCombination(r, pdb, c);
        return r;
      case 601: {
        const bool exists = multilegContractExists(pdb, commandText(c.name).c_str(), commandText(c.accountId).c_str(),
                                                   payloadText(c).c_str());
        r.result = exists ? 1 : kResultOk;
        return r;
      }
      default: return refuse(r, kResultNotSupported, "not a login_db command");
    }
  } catch (const std::exception& e) {
    return refuse(r, kResultInvalidArgument, e.what());
  } catch (...) {
    return refuse(r, kResultInvalidArgument, "unknown exception in login_db handler");
  }
}

QKResponse handleBackendQueryCommand(const QKCommand& c) {
  QKResponse r = makeNodeResponse(c);
  BackendQueryRequest q;
  q.code = c.code;
  q.userId = commandText(c.name);
  q.accountId = commandText(c.accountId);
  // Both id texts are read up front because their roles vary by code: idText2 is the query id for
  // 702 and 711 but the reply token for 710.
  const int64_t token94 = parseDecimalId(commandText(c.idText));
  const int64_t id158 = parseDecimalId(commandText(c.idText2));
  switch (c.code) {
    case 221: break;
    case 412:
    case 414: q.id = parseDecimalId(payloadText(c)); break;
    case 413:
      q.group = c.volume;
      q.token = token94;
      break;
    case 415: {
      long long from = 0, to = 0;
      // Two decimals separated by white space; a number that is not there stays 0, so "100" gives
      // from 100 and to 0.
      std::sscanf(payloadText(c).c_str(), "%lld %lld", &from, &to);
      q.from = from;
      q.to = to;
      q.token = token94;
      break;
    }
    case 416:
      q.id = parseDecimalId(payloadText(c));
      q.token = token94;
      break;
    case 702:
      q.id = id158;
      // A zero id is answered like an accepted query, but nothing is queued and no worker is
      // looked up.
      if (q.id == 0) return refuse(r, kResultOk, "query queued");
      break;
    case 710:
      q.group = c.volume;
      q.token = id158;
      break;
    case 711:
      q.id = id158;
      q.token = token94;
      break;
    default: return refuse(r, kResultNotSupported, "not a backend query command");
  }
  AccountWorker* worker = selectWorker(q.accountId);
  // The worker is resolved before queuing, so an unknown, missing or ambiguous account is refused
  // at once.
  if (worker == nullptr) return refuse(r, kResultNotLoggedIn, "该账户未登录");
  const uint64_t owner = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(worker));
  // The request is captured by value because this handler may have returned when the job runs. The
  // worker is captured as a plain pointer and must still exist at that time.
  const bool queued = submitBackendQuery(owner, [worker, q] {
    BackendQueryRunner runner;
    {
      std::lock_guard<std::mutex> lock(g_runnerMutex);
      // The runner is copied under the lock and called outside it, so a long query does not block
      // installBackendQueryRunner.
      runner = g_runner;
    }
    if (runner) runner(*worker, q);
  });
  // A full background queue is a busy answer on every road, as for the queued node commands.
  if (!queued) return refuse(r, kResultBusy, "query thread busy/unavailable");
  return refuse(r, kResultOk, "query queued");
}

void installQueryCommands() {
  setNodeCommandGroupHandler(NodeCommandGroup::PositionImport, &handlePositionImportCommand);
  setNodeCommandGroupHandler(NodeCommandGroup::LoginDb, &handleLoginDbCommand);
  setNodeCommandGroupHandler(NodeCommandGroup::BackendQuery, &handleBackendQueryCommand);
}
