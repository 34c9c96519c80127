// Query senders of the client proxy: asynchronous queries answered by chunked sets on the stream
// (callbacks on the stream thread) and paged queries that fetch fixed-size records page by page.

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "backend/account_commands.h"
#include "backend/favorite_commands.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/sender_records.h"
#include "transport/proxy/sender_support.h"

using namespace proxy_detail;

namespace {

void setDecimal(char* field, std::size_t size, long long value) { std::snprintf(field, size, "%lld", value); }

// Null names become empty text, so callers may pass null for a user or account they do not want to
// name.
QKCommand userAccountCommand(uint16_t code, const char* user, const char* account) {
  QKCommand c = blankCommand(code);
  copyFixedText(c.name, user ? user : "");
  copyFixedText(c.accountId, account ? account : "");
  return c;
}

}  // namespace

// Turns a running counter into negative ids: 0 gives -1, 1 gives -2. The atomic step gives two
// threads asking at once different ids.
int64_t QKClientProxy::takeSetId(std::atomic<int64_t>& counter) { return ~counter.fetch_add(1); }

// Sends without a waiter: the caller gets no result, and without a command link the call does
// nothing.
void QKClientProxy::queryAutotrade(int64_t autotradeId, const char* account) {
  if (!command_) return;
  QKCommand c = blankCommand(702);
  setDecimal(c.idText2, sizeof c.idText2, autotradeId);
  if (account && account[0]) copyFixedText(c.accountId, account);
  submit(c);
}

// The callers check command_ first, as it is used here unchecked, and pass a real onFailure,
// because calling an empty std::function throws. The key is stamped before the copy is made, so
// the command sent carries it.
void QKClientProxy::sendSetQuery(QKCommand& c, std::function<void(int32_t code)> onFailure) {
  stampIdempotencyKey(c);
  auto copy = std::make_unique<QKCommand>(c);
  // Accepted: the answer comes as a chunked set. Refused, not sent or not answered in time: the
  // waiter hears the code at once instead of waiting for a set that never comes.
  command_->sendCommand(*copy, [fail = std::move(onFailure)](const QKResponse& r) {
    if (r.result != kResultOk) fail(r.result);
  });
}

void QKClientProxy::queryAutotrades(const char* user, const char* account, int32_t selector, AutotradeRowsCallback cb) {
  if (!command_) {
    if (cb) cb(RecordRows{}, kResultNotConnected);
    return;
  }
  const int64_t setId = takeSetId(autotradeSetCounter_);
  // Registered before the command is sent, because the set arrives on the stream thread and could
  // otherwise come before anyone waits for it. Without a callback the query still goes out.
  if (cb) chunks_.addAutotradeWaiter(setId, std::move(cb));
  QKCommand c = userAccountCommand(710, user, account);
  c.volume = selector;
  setDecimal(c.idText2, sizeof c.idText2, setId);
  // The callback holds this proxy by pointer, so the proxy has to outlive the answer. A refusal
  // fails just the waiter of this set id.
  sendSetQuery(c, [this, setId](int32_t code) { chunks_.failAutotradeWaiter(setId, code); });
}

void QKClientProxy::queryContractStrategyTrades(const char* user, const char* account, int64_t strategyId,
                                                AutotradeRowsCallback cb) {
  if (!command_) {
    if (cb) cb(RecordRows{}, kResultNotConnected);
    return;
  }
  const int64_t setId = takeSetId(tradeSetCounter_);
  if (cb) chunks_.addStrategyTradeWaiter(setId, std::move(cb));
  QKCommand c = userAccountCommand(416, user, account);
  // The strategy travels as decimal text in the payload, because idText is taken by the set id
  // that leads the answer back to its waiter.
  setTextPayload(c, std::to_string(strategyId));
  setDecimal(c.idText, sizeof c.idText, setId);
  sendSetQuery(c, [this, setId](int32_t code) { chunks_.failStrategyTradeWaiter(setId, code); });
}

void QKClientProxy::queryLegOrderHistory(const char* user, const char* account, int64_t strategyId) {
  if (!command_) return;
  QKCommand c = userAccountCommand(414, user, account);
  setTextPayload(c, std::to_string(strategyId));
  submit(c);
}

void QKClientProxy::queryStrategy(const char* user, const char* account, int64_t strategyId,
                                  ChunkedSets::RefreshWaiter cb) {
  if (!command_) {
    if (cb) cb(nullptr, kResultNotConnected);
    return;
  }
  // This answer is matched by strategy id, not by a set id, so several callers can wait on the
  // same one. The ticket lets a failure name this caller's waiter alone; it is 0 when there is no
  // callback.
  const uint64_t ticket = cb ? chunks_.addRefreshWaiter(strategyId, std::move(cb)) : 0;
  QKCommand c = userAccountCommand(412, user, account);
  setTextPayload(c, std::to_string(strategyId));
  sendSetQuery(c, [this, strategyId, ticket](int32_t code) { chunks_.failRefreshWaiter(strategyId, ticket, code); });
}

// The common end of the three list queries. It writes the set id into idText, so they must put
// their own arguments elsewhere: in volume, idText2 or the payload. A missing link is reported to
// the callback at once, on the calling thread.
void QKClientProxy::sendStrategyListQuery(QKCommand& c, ChunkedSets::ListWaiter cb) {
  if (!command_) {
    if (cb) cb({}, kResultNotConnected);
    return;
  }
  const int64_t setId = takeSetId(strategySetCounter_);
  if (cb) chunks_.addListWaiter(setId, std::move(cb));
  setDecimal(c.idText, sizeof c.idText, setId);
  sendSetQuery(c, [this, setId](int32_t code) { chunks_.failListWaiter(setId, code); });
}

void QKClientProxy::queryStrategies(const char* user, const char* account, int32_t selector,
                                    ChunkedSets::ListWaiter cb) {
  QKCommand c = userAccountCommand(413, user, account);
  c.volume = selector;
  sendStrategyListQuery(c, std::move(cb));
}

void QKClientProxy::queryAutotradeClosedStrategies(const char* user, const char* account, int64_t autotradeId,
                                                   ChunkedSets::ListWaiter cb) {
  QKCommand c = userAccountCommand(711, user, account);
  setDecimal(c.idText2, sizeof c.idText2, autotradeId);
  sendStrategyListQuery(c, std::move(cb));
}

void QKClientProxy::queryClosedStrategies(const char* user, const char* account, int32_t from, int32_t to,
                                          ChunkedSets::ListWaiter cb) {
  QKCommand c = userAccountCommand(415, user, account);
  char text[32];
  // The bounds go as two decimals with a space between, so 5 and 9 give "5 9". Two 32-bit values
  // with signs take at most 23 characters, which fits.
  std::snprintf(text, sizeof text, "%ld %ld", static_cast<long>(from), static_cast<long>(to));
  setTextPayload(c, text);
  sendStrategyListQuery(c, std::move(cb));
}

// Blocks the caller until the last page is in. Each request carries in volume the number of rows
// received so far: 120 rows in pages of 50 are asked for with 0, 50 and 100. A refused page
// empties out and returns its code; an unreadable one keeps the earlier rows and sets cut if there
// were any.
int32_t QKClientProxy::pagedQuery(const QKCommand& base, int32_t recordSize, RowBytes& out, bool* cut) {
  out.clear();
  if (cut) *cut = false;
  if (!command_) return kResultNotConnected;
  int32_t received = 0;
  for (;;) {
    QKCommand c = base;
    c.volume = received;
    const QKResponse r = sendAndWait(c);
    if (r.result != kResultOk) {
      out.clear();
      return r.result;
    }
    const std::size_t before = out.size();
    const RowTable t = readRowTable(r, recordSize, &out);
    if (t.code != kResultOk) {
      if (cut) *cut = received > 0;
      return kResultInvalidArgument;  // earlier pages stay
    }
    // Done once, after the first page, when the total is known. The cap of 65,536 rows keeps a
    // very large total from reserving that much memory at once; more rows than that still fit as
    // the vector grows.
    if (before == 0 && received == 0 && t.total > 0)
      out.reserve(static_cast<std::size_t>(std::min<int32_t>(t.total, 65536)));
    // An empty page ends the loop, which would otherwise ask for the same position again and
    // again.
    if (t.count <= 0) {
      if (cut) *cut = received < t.total;  // an empty page before the total came
      return kResultOk;
    }
    received += t.count;
    if (received >= t.total) return kResultOk;
  }
}

// Turns raw rows into records and passes the code through, so rows kept by pagedQuery reach the
// caller along with the error. Each row must hold at least sizeof(T) bytes, which the callers
// ensure by giving pagedQuery that same size.
template <class T>
static int32_t pagedInto(int32_t code, const RowBytes& rows, std::vector<T>& out) {
  out.clear();
  for (const auto& row : rows) {
    T record;
    std::memcpy(static_cast<void*>(&record), row.data(), sizeof record);
    out.push_back(record);
  }
  return code;
}

int32_t QKClientProxy::queryAccountList(const char* user, std::vector<QKAccountConfig>& out) {
  QKCommand c = blankCommand(100);
  // The user name travels in accountId for this command, as it does for 105 and 800;
  // queryIndicators puts it in userId.
  copyFixedText(c.accountId, user ? user : "");
  RowBytes rows;
  const int32_t code = pagedQuery(c, sizeof(QKAccountConfig), rows);
  return pagedInto(code, rows, out);
}

// Every group, page by page (the back end lists a few at a time).
int32_t QKClientProxy::queryAccountGroups(std::vector<AccountGroupRecord>& out) {
  RowBytes rows;
  const int32_t code = pagedQuery(blankCommand(115), sizeof(AccountGroupRecord), rows);
  return pagedInto(code, rows, out);
}

int32_t QKClientProxy::queryUserAccountStates(const char* user, RowBytes& out) {
  QKCommand c = blankCommand(105);
  copyFixedText(c.accountId, user ? user : "");
  // Rows are handed out as raw 48-byte records, without a conversion to a struct.
  return pagedQuery(c, 48, out);
}

int32_t QKClientProxy::queryAccountOptions(const char* account, std::vector<QKAccountOption>& out) {
  QKCommand c = blankCommand(110);
  copyFixedText(c.accountId, account ? account : "");
  RowBytes rows;
  const int32_t code = pagedQuery(c, sizeof(QKAccountOption), rows);
  return pagedInto(code, rows, out);
}

int32_t QKClientProxy::queryFavoriteContracts(const char* user, std::vector<QKFavoriteContract>& out) {
  QKCommand c = blankCommand(800);
  copyFixedText(c.accountId, user ? user : "");
  RowBytes rows;
  const int32_t code = pagedQuery(c, sizeof(QKFavoriteContract), rows);
  return pagedInto(code, rows, out);
}

int32_t QKClientProxy::queryIndicators(const char* user, int32_t kind, std::vector<QKIndicator>& out) {
  QKCommand c = blankCommand(810);
  copyFixedText(c.userId, user ? user : "");
  c.direction = kind;
  RowBytes rows;
  const int32_t code = pagedQuery(c, sizeof(QKIndicator), rows);
  return pagedInto(code, rows, out);
}
