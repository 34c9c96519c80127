/*
 * Maps a command result code to its fixed user text by a linear search of a small constant table,
 * and converts that text to GBK on request.
 */
#include "transport/command_result_text.h"

#include "platform/os/code_page.h"

namespace {
struct Text {
  int32_t code;
  const char* text;
};
constexpr Text kTexts[] = {
    {1001, "找不到该多腿组合"},
    {1002, "找不到该策略"},
    {1003, "该组合还有持仓, 不能操作"},
    {1004, "请先停用该组合再操作"},
    {1005, "刚停用不久, 请稍后再试"},
    {1006, "该策略还有持仓, 不能操作"},
    {1007, "该策略正在执行中, 请稍后"},
    {1008, "策略数量已达上限"},
    {1009, "参数不正确, 请检查后重试"},
    {1010, "报单发送失败"},
    {2001, "找不到该合约"},
    {2002, "该账户未登录; 多账户时请先选定账户"},
    {2003, "尚未连接到服务器"},
    {2004, "操作超时, 结果未知, 请先查看当前状态再决定是否重试"},
    {2005, "当前版本不支持该操作"},
    {2006, "账户正在登录中, 请稍后重试"},
    {2007, "上一次同样的操作还在执行, 请等待结果"},
    {2008, "服务端繁忙, 未受理, 请重试"},
    {2009, "服务端执行失败, 请检查服务端环境"},
    {2010, "当前配置不允许该操作"},
};
}  // namespace

const char* commandResultUserText(int32_t code) noexcept {
  for (const Text& t : kTexts)
    if (t.code == code) return t.text;
  // Null tells the caller that no text exists; found texts are literals, valid for the whole run
  // and not to be freed.
  return nullptr;
}

std::string commandResultUserTextGbk(int32_t code) {
  const char* utf8 = commandResultUserText(code);
  // Returns early so the converter is never handed a null pointer.
  if (!utf8) return {};
  std::string out;
  platform::os::utf8ToGbk(utf8, out);
  return out;
}
