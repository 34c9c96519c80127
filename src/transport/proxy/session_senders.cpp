// Session senders of the client proxy: strategy add and status, and the local mirrors the senders keep.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "backend/account_commands.h"
#include "backend/favorite_commands.h"
#include "backend/multileg_leg_wire.h"
#include "contract/zr_contract.h"
#include "db/rate_and_maker_data.h"
#include "paperctp/paper_dates.h"

#include "core/trace_print_utf8.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"
#include "transport/proxy/sender_support.h"
#include "transport/proxy/strategy_add_payload.h"

using namespace proxy_detail;

// Sends the strategy as command 404 and waits for the reply. On success the new id comes back as
// decimal text in the body. On failure outReason gets a text and outId keeps its old value.
int32_t QKClientProxy::addStrategy(const FutureStrategy* strategy, int64_t* outId, std::string* outReason) {
  if (outReason) outReason->clear();
  if (!command_) {
    if (outReason) *outReason = "command transport not connected";
    return kResultNotConnected;
  }
  if (!strategy) {
    if (outReason) *outReason = "strategy is null";
    return kResultInvalidArgument;
  }
  QKCommand c = blankCommand(404);
  copyFixedText(c.accountId, strategy->account_id);
  StrategyAddPayload p;
  fillStrategyAddPayload(p, *strategy);
  setBinaryPayload(c, p);
  const QKResponse r = sendAndWait(c);
  if (r.result == kResultOk) {
    const std::string body = responseBodyText(r);
    // An empty body still counts as success but leaves outId unwritten, so a caller should preset
    // it to recognise that case. A body of "1234" gives 1234, and one that doesn't start with a
    // number gives 0.
    if (outId && !body.empty()) *outId = std::strtoll(body.c_str(), nullptr, 10);
    return kResultOk;
  }
  // The reason handed back is limited to 191 bytes.
  if (outReason) *outReason = std::string(r.message).substr(0, 191);
  return r.result;
}

// The unnamed first argument is ignored: the strategy is stored under its own id, so that field
// must be set before this call.
void QKClientProxy::upsertClientStrategy(int64_t, std::shared_ptr<FutureStrategy> strategy) {
  if (!strategy) return;
  const int64_t id = strategy->id;  // read before the pointer moves into the map
  storeClientStrategy(id, std::move(strategy));
}

void QKClientProxy::registerLocalTriggerLine(std::shared_ptr<StrategyTriggerLine> line) {
  if (!line) return;
  // Copied first because the pointer has been moved away by the time the trace prints the id.
  const int64_t id = line->id;
  // Insert-if-absent matters because the back end's event can arrive before this call. The entry
  // already there then stays, and the local copy, whose status may be older, is dropped.
  if (!insertClientTriggerLineIfAbsent(std::move(line)))
    TracePrintUtf8("[TL-REG] 触发线 id=%lld 事件已先到, 跳过本地副本注册(status 以后端为准)\n",
                   static_cast<long long>(id));
}

// ---- Accounts, options, maker user ----

namespace {

int32_t resultOf(const QKResponse& r) { return r.result; }

}  // namespace

// The account id travels twice, in the command's own field and inside the binary record. A missing
// transport is reported without sending.
int32_t QKClientProxy::saveTradingAccount(const QKAccountConfig& config) {
  if (!command_) return kResultNotConnected;
  QKCommand c = blankCommand(102);
  copyFixedText(c.accountId, config.accountId);
  setBinaryPayload(c, config);
  return resultOf(sendAndWait(c));
}

int32_t QKClientProxy::deleteTradingAccount(const char* accountId) {
  if (!command_) return kResultNotConnected;
  if (!accountId || !accountId[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(103);
  copyFixedText(c.accountId, accountId);
  return resultOf(sendAndWait(c));
}

int32_t QKClientProxy::setAccountLoginFlag(const char* accountId, int32_t flag) {
  if (!command_) return kResultNotConnected;
  if (!accountId || !accountId[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(104);
  copyFixedText(c.accountId, accountId);
  // This command has no payload; the flag travels in the direction field.
  c.direction = flag;
  return resultOf(sendAndWait(c));
}

int32_t QKClientProxy::saveAccountOptions(const QKAccountOption& option) {
  if (!command_) return kResultNotConnected;
  QKCommand c = blankCommand(111);
  copyFixedText(c.accountId, option.accountId);
  setBinaryPayload(c, option);
  return resultOf(sendAndWait(c));
}

// Submits without waiting. The return value of submit is dropped and the method is void, so the
// caller learns neither of a refusal nor of a missing transport or account. saveAccountOptions, by
// contrast, waits and returns the result.
void QKClientProxy::applyAccountOption(const char* accountId, int32_t positionCap, int32_t dailyLossLimit) {
  if (!command_ || !accountId || !accountId[0]) return;
  QKCommand c = blankCommand(112);
  copyFixedText(c.accountId, accountId);
  // The payload is two packed 32-bit values, cap first and loss limit second. Both payloadLength
  // and volume carry its size, 8 bytes.
  const int32_t block[2] = {positionCap, dailyLossLimit};
  std::memcpy(c.payload, block, sizeof block);
  c.payloadLength = sizeof block;
  c.volume = sizeof block;
  submit(c);
}

int32_t QKClientProxy::fetchNodeTradeOptions(NodeTradeOptions& out) {
  if (!command_) return kResultNotConnected;
  QKCommand c = blankCommand(113);
  const QKResponse r = sendAndWait(c);
  // out is written only by a successful reply of exactly 44 bytes and otherwise keeps the caller's
  // values. Since the return value reflects the result code alone, initialise out before the call.
  if (r.result == kResultOk && r.bodyLength == static_cast<int32_t>(sizeof out)) std::memcpy(out.data(), r.body, sizeof out);
  return r.result;
}

int32_t QKClientProxy::setNodeTradeOptions(const NodeTradeOptions& options) {
  if (!command_) return kResultNotConnected;
  QKCommand c = blankCommand(114);
  setBinaryPayload(c, options);
  return resultOf(sendAndWait(c));
}

int32_t QKClientProxy::saveMakerUser(const CTPUser* user) {
  // Here a missing transport gives the same code as a null user, so a caller can't tell the two
  // apart.
  if (!command_ || !user) return kResultInvalidArgument;
  QKCommand c = blankCommand(130);
  setBinaryPayload(c, *user);
  return resultOf(sendAndWait(c));
}

std::unique_ptr<CTPUser> QKClientProxy::loadMakerUser(const char* userName) {
  if (!command_ || !userName || !userName[0]) return nullptr;
  QKCommand c = blankCommand(131);
  copyFixedText(c.name, userName);
  const QKResponse r = sendAndWait(c);
  // Every failure ends in nullptr: no transport, no name, a refused command or a short body. A
  // body longer than CTPUser is accepted and its tail ignored.
  if (r.result != kResultOk || r.bodyLength < static_cast<int32_t>(sizeof(CTPUser))) return nullptr;
  auto user = std::make_unique<CTPUser>();
  std::memcpy(static_cast<void*>(user.get()), r.body, sizeof(CTPUser));
  return user;
}

// ---- Local replay and CSV profiles (boolean senders) ----

bool QKClientProxy::booleanSend(QKCommand& c, std::string* error, const char* defaultText, const char* noTransport,
                                QKResponse* answer) {
  // The check sits here so that callers can build their command first and still get a plain false.
  // On this path answer is not filled, so a caller that reads it after a failure must test
  // command_ itself beforehand.
  if (!command_) {
    if (error) *error = noTransport;
    return false;
  }
  const QKResponse r = sendAndWait(c);
  // Copied before the result is judged, so the caller also sees the code and message of a refused
  // command.
  if (answer) *answer = r;
  if (r.result == kResultOk) return true;
  // The back end's own message wins; defaultText stands in only when that message is empty.
  if (error) *error = r.message[0] ? r.message : defaultText;
  return false;
}

namespace {
const char* const kTransportNotReady = "transport 未就绪";
}

bool QKClientProxy::controlReplay(int32_t action, int32_t value, const char* text1, const char* text2,
                                  std::string* error) {
  if (error) error->clear();
  // Built and filled before any transport check, which booleanSend makes. Null texts are sent as
  // empty ones.
  QKCommand c = blankCommand(150);
  QKPaperCtpReplayControl p{};
  p.action = action;
  p.value = value;
  copyFixedText(p.text1, text1 ? text1 : "");
  copyFixedText(p.text2, text2 ? text2 : "");
  setBinaryPayload(c, p);
  if (!booleanSend(c, error, "回放控制失败", kTransportNotReady, nullptr)) return false;
  // The ended mark is cleared only for a start or resume that was accepted. A refused start has
  // already returned and leaves the mark as it was.
  if (action == 1) paperReplayEnded_.store(false);
  return true;
}

bool QKClientProxy::switchReplayDataSource(const char* path, const char* format, std::string* error) {
  if (error) error->clear();
  const std::size_t pathLen = path ? std::strlen(path) : 0;
  const std::size_t formatLen = format ? std::strlen(format) : 0;
  // The limits match the fields of the payload with room for the NUL: at most 511 bytes of path
  // and 63 of format name. Refusing here keeps a longer path from being cut into a different one.
  // A null or empty format passes and is sent as an empty name.
  if (pathLen == 0 || pathLen >= 512 || formatLen >= 64) {
    if (error) *error = "文件路径或格式名称为空或过长";
    return false;
  }
  QKCommand c = blankCommand(150);
  QKPaperCtpReplayControl p{};
  p.action = 5;
  copyFixedText(p.dataPath, path);
  copyFixedText(p.profileName, format ? format : "");
  setBinaryPayload(c, p);
  if (!booleanSend(c, error, "换数据源失败", kTransportNotReady, nullptr)) return false;
  // The cached clock belongs to the old source. The value -2 makes the next getReplayClockTime ask
  // again, and date 0 stands for no known replay date. Both are reset only after the switch
  // succeeded, so a refused one keeps the running clock.
  replayTimeOfDay_.store(-2);
  replayDate_.store(0);
  return true;
}

bool QKClientProxy::queryReplayProgress(ReplayProgress& out, std::string* error) {
  if (error) error->clear();
  // Zeroed before sending, so a failed query or a short reply never leaves old bytes behind. A
  // 36-byte reply, for example, fills bytes 0 to 35 and leaves 36 to 47 at zero.
  out.fill(0);
  QKCommand c = blankCommand(151);
  QKResponse r;
  if (!booleanSend(c, error, "回放进度查询失败(回测账户未登录?)", kTransportNotReady, &r)) return false;
  // The test for a positive length comes before the conversion to size_t, where a negative length
  // would become huge and the full array would be copied. Replies longer than out are cut.
  if (r.bodyLength > 0) std::memcpy(out.data(), r.body, std::min<std::size_t>(r.bodyLength, out.size()));
  return true;
}

bool QKClientProxy::listCsvProfiles(CsvProfileList& out, std::string* error) {
  if (error) error->clear();
  // Follows the same rule as queryReplayProgress: bytes the reply doesn't cover read as zero, and
  // so does the whole list after a failure.
  out.fill(0);
  QKCommand c = blankCommand(152);
  QKResponse r;
  if (!booleanSend(c, error, "查询 CSV 格式列表失败", kTransportNotReady, &r)) return false;
  if (r.bodyLength > 0) std::memcpy(out.data(), r.body, std::min<std::size_t>(r.bodyLength, out.size()));
  return true;
}

bool QKClientProxy::saveCsvProfile(const CsvProfile& profile, std::string* error) {
  if (error) error->clear();
  QKCommand c = blankCommand(153);
  // Value-initialisation leaves operation at 0, which means save. deleteCsvProfile uses the same
  // command and differs by setting 1.
  QKCsvProfileSaveWire w{};
  std::memcpy(w.profile, profile.data(), profile.size());
  setBinaryPayload(c, w);
  return booleanSend(c, error, "保存 CSV 格式失败", kTransportNotReady, nullptr);
}

bool QKClientProxy::deleteCsvProfile(const char* name, std::string* error) {
  if (error) error->clear();
  QKCommand c = blankCommand(153);
  QKCsvProfileSaveWire w{};
  w.operation = 1;
  // A delete sends the full 236-byte record too, with the name in the first 64 bytes of profile
  // and zeros behind it.
  copyFixedText(reinterpret_cast<char*>(w.profile), 64, name ? name : "");
  setBinaryPayload(c, w);
  return booleanSend(c, error, "删除 CSV 格式失败", kTransportNotReady, nullptr);
}

bool QKClientProxy::previewCsv(const char* path, CsvPreview& out, std::string* error) {
  if (error) error->clear();
  out.fill(0);
  const std::size_t n = path ? std::strlen(path) : 0;
  // The path field holds 512 bytes including its NUL, so 511 is the longest path sent. out is
  // already zeroed when this returns.
  if (n == 0 || n >= 512) {
    if (error) *error = "文件路径为空或超过511字节";
    return false;
  }
  QKCommand c = blankCommand(154);
  QKCsvPreviewReq q{};
  copyFixedText(q.path, path);
  q.lines = 5;
  setBinaryPayload(c, q);
  QKResponse r;
  if (!booleanSend(c, error, "读取 csv 预览失败", kTransportNotReady, &r)) return false;
  if (r.bodyLength > 0) std::memcpy(out.data(), r.body, std::min<std::size_t>(r.bodyLength, out.size()));
  return true;
}

bool QKClientProxy::updateSimBacktestSettings(bool enabled, std::string* error) {
  if (error) error->clear();
  QKCommand c = blankCommand(155);
  // The switch travels in the volume field as 1 or 0, without a payload.
  c.volume = enabled ? 1 : 0;
  return booleanSend(c, error, "无法更新模拟回测设置", "连接尚未就绪", nullptr);
}

// ---- Market-data anchor and login session ----

bool QKClientProxy::SetMdAccount(int32_t exchangeType, const char* accountId, const char* brokerId,
                                 const char* investorId, std::string* error) {
  if (error) error->clear();
  // booleanSend tests the transport as well, but would then leave r unfilled, and the trace after
  // a failure reads r.
  if (!command_) {
    if (error) *error = kTransportNotReady;
    return false;
  }
  if (exchangeType < 0 || exchangeType > 7) {
    if (error) *error = "exchange_type 越界";
    return false;
  }
  QKCommand c = blankCommand(230);
  // The exchange kind goes both into the command and into the payload, and the two must agree.
  c.volume = exchangeType;
  MdAnchorPayload p{};
  p.header = 24;
  p.exchangeType = exchangeType;
  copyFixedText(p.accountId, accountId ? accountId : "");
  copyFixedText(p.brokerId, brokerId ? brokerId : "");
  copyFixedText(p.investorId, investorId ? investorId : "");
  setBinaryPayload(c, p);
  QKResponse r;
  const bool ok = booleanSend(c, error, "设置行情锚账户失败", kTransportNotReady, &r);
  if (!ok) TracePrintUtf8("[proxy] SetMdAccount 失败 ex=%d code=%d msg=%s\n", exchangeType, r.result, r.message);
  return ok;
}

bool QKClientProxy::QueryMdAccount(int32_t exchangeType, std::string* accountId, std::string* error,
                                   bool* switchAllowed, std::string* servingAccount) {
  // All outputs are reset before the first check, so after any false return the texts are empty
  // and switching reads as not allowed.
  if (accountId) accountId->clear();
  if (servingAccount) servingAccount->clear();
  if (switchAllowed) *switchAllowed = false;
  if (error) error->clear();
  if (!command_) {
    if (error) *error = kTransportNotReady;
    return false;
  }
  if (exchangeType < 0 || exchangeType > 7) {
    if (error) *error = "exchange_type 越界";
    return false;
  }
  QKCommand c = blankCommand(231);
  c.volume = exchangeType;
  QKResponse r;
  if (!booleanSend(c, error, "查询行情锚账户失败", kTransportNotReady, &r)) return false;
  // The length must match the 272-byte record exactly. A shorter or longer body is refused,
  // because the fields are read at fixed offsets.
  if (r.bodyLength != static_cast<int32_t>(sizeof(MdAnchorPayload))) {
    if (error) *error = "回包载荷长度不符";
    TracePrintUtf8("[proxy] QueryMdAccount 载荷长度不符: %d != %d\n", r.bodyLength,
                   static_cast<int>(sizeof(MdAnchorPayload)));
    return false;
  }
  MdAnchorPayload p;
  std::memcpy(&p, r.body, sizeof p);
  // The bytes come from the reply and may lack a NUL. Ending both texts here keeps the string
  // assignments below from running past their fields.
  p.accountId[32] = 0;
  p.servingAccount[63] = 0;
  if (accountId) *accountId = p.accountId;
  // Only the value 1 allows switching; any other byte counts as no.
  if (switchAllowed) *switchAllowed = p.switchAllowed == 1;
  if (servingAccount) *servingAccount = p.servingAccount;
  return true;
}

// Tells the back end which accounts log in together and collects the anchor account it names for
// each exchange kind. The error text decides the return value, so false can also mean that the
// list was sent but cut short.
bool QKClientProxy::BeginLoginSession(const std::vector<LoginRoundAccount>& accounts, std::string* error,
                                      std::map<int32_t, std::string>* anchors) {
  if (anchors) anchors->clear();
  if (error) error->clear();
  if (!command_) {
    if (error) *error = kTransportNotReady;
    return false;
  }
  auto p = std::make_unique<LoginSessionPayload>();
  std::memset(p.get(), 0, sizeof *p);
  p->header = 24;
  std::string overLimit;
  for (const auto& a : accounts) {
    // Entries with a null account id take no slot and don't count towards the 32.
    if (!a.accountId) continue;
    // The payload has 32 slots. With 40 usable accounts the first 32 are still sent, the note is
    // kept in overLimit, and the call returns false even if the back end accepts them; anchors may
    // be filled all the same.
    if (p->count == 32) {
      overLimit = "本次登录账户数超过上限, 超出部分未纳入行情锚解析";
      TracePrintUtf8("[proxy] BeginLoginSession 集合超上限 %d\n", 32);
      break;
    }
    LoginSessionEntry& e = p->entries[p->count++];
    copyFixedText(e.accountId, a.accountId);
    copyFixedText(e.brokerId, a.brokerId ? a.brokerId : "");
    copyFixedText(e.investorId, a.investorId ? a.investorId : "");
    e.exchangeType = a.exchangeType;
  }
  QKCommand c = blankCommand(232);
  setBinaryPayload(c, *p);
  const QKResponse r = sendAndWait(c);
  std::string text = overLimit;
  if (r.result != kResultOk) {
    // The note about too many accounts has priority, so a refusal's own message shows only when
    // the list fitted.
    if (text.empty()) text = r.message[0] ? r.message : "告知登录集合失败";
  } else if (r.bodyLength == static_cast<int32_t>(sizeof(LoginSessionAnswer))) {
    LoginSessionAnswer ans;
    std::memcpy(&ans, r.body, sizeof ans);
    // count comes from the reply, so it is clamped to the 8 entries of the answer, and a negative
    // count reads none. An answer of another length is skipped entirely, leaving anchors empty
    // without an error.
    for (int32_t i = 0; ans.count >= 0 && i < std::min(ans.count, 8); ++i) {
      // The terminator is set before the text is read. Entries with an empty id are left out, and
      // if an exchange kind appears twice, the later entry replaces the earlier one.
      ans.entries[i].accountId[35] = 0;
      if (anchors && ans.entries[i].accountId[0]) (*anchors)[ans.entries[i].exchangeType] = ans.entries[i].accountId;
    }
  }
  if (error) *error = text;
  return text.empty();
}

bool QKClientProxy::switchMdAccount(int32_t exchangeType, const char* target, std::string* error, int32_t* outCode) {
  // Preset for the refusals made here before sending, including a missing transport. Once the
  // command is sent, the reply's result replaces it whether it succeeded or not.
  if (outCode) *outCode = kResultInvalidArgument;
  if (error) error->clear();
  if (!command_) {
    if (error) *error = kTransportNotReady;
    return false;
  }
  if (exchangeType < 0 || exchangeType > 7) {
    if (error) *error = "exchange_type 越界";
    return false;
  }
  if (!target || !target[0]) {
    if (error) *error = "目标账户为空";
    return false;
  }
  QKCommand c = blankCommand(233);
  copyFixedText(c.accountId, target);
  c.volume = exchangeType;
  QKResponse r;
  const bool ok = booleanSend(c, error, "切换行情源失败", kTransportNotReady, &r);
  if (outCode) *outCode = r.result;
  return ok;
}

// ---- Strategy status, combinations, favourites, indicators ----

int32_t QKClientProxy::markStrategyForceClosed(const char* userId, const char* accountId, int64_t strategyId) {
  if (!command_) return kResultNotConnected;
  if (!accountId || !accountId[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(403);
  copyFixedText(c.accountId, accountId);
  copyFixedText(c.name, userId ? userId : "");
  // The strategy id is sent as decimal text in idText, and the user id goes into the name field.
  std::snprintf(c.idText, sizeof c.idText, "%lld", static_cast<long long>(strategyId));
  c.direction = 4;
  return resultOf(sendAndWait(c));
}

// Refreshes d in place from the stored combination. It returns nothing, and every early return
// leaves d as it was, so a caller can't tell a failed load from one that changed nothing.
void QKClientProxy::loadMultilegCombination(ZRContract& d, int timeoutSeconds) {
  if (!command_) return;
  QKCommand c = blankCommand(600);
  copyFixedText(c.name, d.userId);
  copyFixedText(c.accountId, d.accountId);
  setTextPayload(c, d.GUID);
  // Submitting and awaiting separately lets the caller's own timeout apply to this command.
  auto future = submit(c);
  const QKResponse r = await_response(future, timeoutSeconds);
  if (r.result != kResultOk || r.bodyLength < static_cast<int32_t>(sizeof(MultilegContractWire))) return;
  MultilegContractWire w;
  std::memcpy(&w, r.body, sizeof w);
  if (w.legCount <= 0) return;
  // The last byte of each text field is forced to NUL before copying, since the reply's bytes may
  // not be terminated.
  w.longName[127] = w.underlying[32] = w.underlyingName[127] = w.exchange[32] = w.exchangeName[127] = 0;
  copyFixedText(d.longName, w.longName);
  d.multilegContractClass = w.contractClass;
  copyFixedText(d.underlying, w.underlying);
  copyFixedText(d.underlyingName, w.underlyingName);
  copyFixedText(d.exchange, w.exchange);
  copyFixedText(d.exchangeName, w.exchangeName);
  // The old legs are removed only after the reply has passed its checks; without this step a
  // second load would append the legs again.
  d.clearLegs();
  // legCount comes from the reply, so the loop is bounded by kMaxCommandLegs. Slots whose byte 48
  // is zero are skipped, so d can end up with fewer legs than announced.
  for (int32_t i = 0; i < std::min(w.legCount, kMaxCommandLegs); ++i) {
    if (w.legs[i][48] == 0) continue;
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    copyMultilegLegFromWire(*leg, w.legs[i]);
    d.addLeg(std::move(leg));
  }
}

int32_t QKClientProxy::saveFavoriteContract(const QKFavoriteContract& favorite) {
  if (!command_) return kResultNotConnected;
  QKCommand c = blankCommand(801);
  copyFixedText(c.accountId, favorite.accountId);
  setBinaryPayload(c, favorite);
  return resultOf(sendAndWait(c));
}

int32_t QKClientProxy::deleteFavoriteContract(const char* accountId, const char* favoriteId) {
  if (!command_) return kResultNotConnected;
  if (!favoriteId || !favoriteId[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(802);
  // The account is optional here: blankCommand has zeroed the field, so a null id is sent as an
  // empty one. The favourite's id is required and travels in name.
  if (accountId) copyFixedText(c.accountId, accountId);
  copyFixedText(c.name, favoriteId);
  return resultOf(sendAndWait(c));
}

int32_t QKClientProxy::getIndicator(const char* userId, const char* name, QKIndicator& out) {
  // Cleared before any check, so out is all zero whenever the result is not kResultOk.
  std::memset(static_cast<void*>(&out), 0, sizeof out);
  if (!command_) return kResultNotConnected;
  if (!name || !name[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(811);
  if (userId) copyFixedText(c.userId, userId);
  copyFixedText(c.name, name);
  const QKResponse r = sendAndWait(c);
  if (r.result != kResultOk) return r.result;
  // A successful reply with too short a body becomes kResultInvalidArgument, so kResultOk
  // guarantees a completely filled record.
  if (r.bodyLength < static_cast<int32_t>(sizeof out)) return kResultInvalidArgument;
  std::memcpy(static_cast<void*>(&out), r.body, sizeof out);
  return kResultOk;
}

int32_t QKClientProxy::saveIndicator(const QKIndicator& indicator, std::string* message) {
  if (!command_) {
    if (message) *message = "transport not connected";
    return kResultNotConnected;
  }
  QKCommand c = blankCommand(812);
  copyFixedText(c.userId, indicator.userId);
  setBinaryPayload(c, indicator);
  const QKResponse r = sendAndWait(c);
  // The message is handed back on success as well as on failure, limited to 255 bytes, so judge
  // the outcome by the return value.
  if (message) *message = std::string(r.message).substr(0, 255);
  return r.result;
}

int32_t QKClientProxy::deleteIndicator(const char* userId, const char* name) {
  if (!command_) return kResultNotConnected;
  if (!name || !name[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(813);
  if (userId) copyFixedText(c.userId, userId);
  copyFixedText(c.name, name);
  return resultOf(sendAndWait(c));
}

int32_t QKClientProxy::ensureSystemIndicators(const char* userId) {
  if (!command_) return kResultNotConnected;
  // The user id is mandatory here, whereas getIndicator and deleteIndicator accept a null one.
  if (!userId || !userId[0]) return kResultInvalidArgument;
  QKCommand c = blankCommand(814);
  copyFixedText(c.userId, userId);
  return resultOf(sendAndWait(c));
}

// ---- Replay clock ----

int32_t QKClientProxy::getReplayClockTime() {
  int32_t t = replayTimeOfDay_.load();
  // Both negative marks trigger a query: -2 is set by a source switch, -1 by a failed query. A
  // failure is therefore retried on the next call, and each such call waits for a reply. Other
  // values are served from the cache.
  if (t == -2 || t == -1) {
    ReplayProgress p;
    if (queryReplayProgress(p, nullptr)) {
      int32_t tod = 0, date = 0;
      std::memcpy(&tod, p.data() + 28, 4);
      std::memcpy(&date, p.data() + 32, 4);
      replayTimeOfDay_.store(tod);
      replayDate_.store(date);
    } else {
      replayTimeOfDay_.store(-1);
    }
    t = replayTimeOfDay_.load();
  }
  // A time that is still negative after the query means no clock is known, reported as 0.
  if (t < 0) return 0;
  const int32_t date = replayDate_.load();
  // Without a replay date the current day is used. Adding 28800 seconds before dividing makes the
  // day change at midnight in UTC+8 instead of UTC.
  const int64_t day = date > 0 ? paperCTP::ymdToDayNumber(date) : (static_cast<int64_t>(std::time(nullptr)) + 28800) / 86400;
  // Converts HHMMSS digits to seconds: 93015 - 2400 * 9 - 40 * 930 = 34215, which is 9 h 30 min 15
  // s. The day is then added and 28800 taken off to get from UTC+8 to UTC; with day 20000 the
  // result is 1728005415.
  const int64_t seconds = t - 2400LL * (t / 10000) - 40LL * (t / 100) + 86400LL * day - 28800;
  return static_cast<int32_t>(seconds);
}

bool QKClientProxy::isLocalReplayInactive(int32_t exchangeType) {
  if (exchangeType != 4) return false;
  ReplayProgress p;
  // Exchange kinds other than 4 have already returned false. For kind 4 an unanswered or refused
  // query counts as inactive, as does any state other than 1 or 2.
  if (!queryReplayProgress(p, nullptr)) return true;
  int32_t state = 0;
  std::memcpy(&state, p.data(), 4);
  return state != 1 && state != 2;
}
