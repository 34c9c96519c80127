/*
 * Turns each start-up call into a zeroed command block, sends it through the proxy and waits for
 * the answer. The command methods all go through send, which blocks the caller and supplies a
 * local answer if the wait runs out. Result 0 means success and other codes are passed back; the
 * two methods that read a body turn a malformed one into kResultExecFailed.
 */
#include "app/startup_commands.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>

#include "shared/runtime/account_worker.h"
#include "transport/command_timeouts.h"

namespace {

std::unique_ptr<QKCommand> command(uint16_t code) {
  auto c = std::make_unique<QKCommand>();
  // Fields a caller does not set go out as zero, so payloadLength stays 0 unless a payload is
  // added.
  std::memset(c.get(), 0, sizeof *c);
  c->header = 24;
  c->code = code;
  return c;
}

template <std::size_t N>
void setText(char (&dest)[N], const std::string& text) {
  // Text of N characters or more is cut to N - 1, and the terminator is always written.
  std::snprintf(dest, N, "%s", text.c_str());
}

QKResponse localAnswer(int32_t code, const char* text) {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  r.result = code;
  std::snprintf(r.message, sizeof r.message, "%s", text);
  return r;
}

}  // namespace

bool StartupCommands::commandConnected() const {
  const ICommandTransport* command = proxy_.commandTransport();
  return command && command->isConnected();
}

QKResponse StartupCommands::send(QKCommand& c) {
  std::future<QKResponse> answer = proxy_.submit(c);
  // The transport settles every request (its own deadline answers 2004); this is the client's await.
  const auto bound = std::chrono::milliseconds(CommandTimeouts::forCode(c.code).facadeAwaitMs);
  if (answer.wait_for(bound) != std::future_status::ready) return localAnswer(kResultTimedOut, "no answer");
  return answer.get();
}

int32_t StartupCommands::fetchNodeTradeOptions(NodeOption& out) {
  const QKResponse r = send(*command(113));
  // The caller's option is overwritten only when the length matches; otherwise it keeps its
  // values.
  if (r.result == 0 && r.bodyLength == static_cast<int32_t>(sizeof(NodeOption))) std::memcpy(&out, r.body, sizeof out);
  else if (r.result == 0) return kResultExecFailed;
  return r.result;
}

int32_t StartupCommands::setNodeTradeOptions(const NodeOption& option) {
  auto c = command(114);
  std::memcpy(c->payload, &option, sizeof option);
  c->payloadLength = sizeof option;
  return send(*c).result;
}

int32_t StartupCommands::updateSimBacktestSettings(bool enabled, std::string& errorText) {
  auto c = command(155);
  c->volume = enabled ? 1 : 0;
  const QKResponse r = send(*c);
  errorText = r.message;
  return r.result;
}

int32_t StartupCommands::ensureSystemIndicators(const std::string& userId) {
  auto c = command(814);
  setText(c->userId, userId);
  return send(*c).result;
}

int32_t StartupCommands::queryAccountList(const std::string& userId, std::vector<QKAccountConfig>& rows) {
  rows.clear();
  for (;;) {
    auto c = command(100);
    // The user id travels in accountId for this command, whereas 814 and 120 carry it in userId.
    setText(c->accountId, userId);
    // The rows held so far serve as the next page's offset: with 25 rows in pages of 10 the calls
    // send 0, 10 and 20, then stop at 25 >= 25.
    c->volume = static_cast<int32_t>(rows.size());
    const QKResponse r = send(*c);
    // Pages already read stay in rows on failure, so callers must check the code.
    if (r.result != 0) return r.result;
    ResponseRecordHeader header;
    if (r.bodyLength < static_cast<int32_t>(sizeof header)) return kResultExecFailed;
    std::memcpy(&header, r.body, sizeof header);
    // The negative test comes before the cast, which would turn -1 into a huge size; the bound
    // keeps the copies below inside r.body.
    if (header.recordSize != static_cast<int32_t>(sizeof(QKAccountConfig)) || header.recordCount < 0 ||
        static_cast<std::size_t>(header.recordCount) * sizeof(QKAccountConfig) + sizeof header > sizeof r.body)
      return kResultExecFailed;
    for (int i = 0; i < header.recordCount; ++i) {
      QKAccountConfig row;
      std::memcpy(&row, r.body + sizeof header + static_cast<std::size_t>(i) * sizeof row, sizeof row);
      rows.push_back(row);
    }
    // The header's kind holds the total; stop when every row is here or a page brought none.
    if (header.recordCount == 0 || static_cast<int64_t>(rows.size()) >= header.kind) return 0;
  }
}

int32_t StartupCommands::startAccount(const char* accountId, const std::string& userId) {
  auto c = command(120);
  std::snprintf(c->accountId, sizeof c->accountId, "%s", accountId);
  setText(c->userId, userId);
  return send(*c).result;
}

int32_t StartupCommands::stopAccount(const char* accountId, const std::string& userId) {
  auto c = command(121);
  std::snprintf(c->accountId, sizeof c->accountId, "%s", accountId);
  setText(c->userId, userId);
  return send(*c).result;
}
