#pragma once
// The results the senders hand back when they do not send a command.

#include <cstdint>
#include <string>

namespace tillerbay {
class ZRContract;
}
using tillerbay::ZRContract;
struct FutureStrategy;

struct RefusalResult {
  int32_t result = -1;
  std::string message;  // UTF-8
};

// "账户[id]未登录或已注销，命令未发送" naming the strategy's account, else the contract's; without either
// the text says neither carries one; then "  [cmd=<name>]".
RefusalResult buildNotLoggedInRefusal(const ZRContract* contract, const FutureStrategy* strategy, uint16_t code);
// The command names the refusal text uses ("?" for any other code).
const char* refusedCommandName(uint16_t code) noexcept;
// "账户信息缺失, 命令未发送" in UTF-8, kept for the life of the process.
const char* commandNotSentText() noexcept;
