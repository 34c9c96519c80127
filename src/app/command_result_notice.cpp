#include "app/command_result_notice.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "app/app_settings.h"
#include "core/code_page.h"
#include "core/trace_print.h"

namespace {

std::mutex g_servicesMutex;
NoticeServices g_services;  // guarded by g_servicesMutex

struct CodeText {
  int32_t code;
  const char* utf8;
};

constexpr CodeText kCodeTexts[] = {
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

// The table in GBK, converted once.
struct GbkTexts {
  std::string text[std::size(kCodeTexts)];
  GbkTexts() {
    for (std::size_t i = 0; i < std::size(kCodeTexts); ++i) text[i] = utf8ToAcpString(kCodeTexts[i].utf8);
  }
};

const GbkTexts& gbkTexts() {
  static const GbkTexts texts;
  return texts;
}

void play(int32_t alert) {
  if (appSettings().playSoundWhenTrade == 0) return;
  const NoticeServices s = noticeServices();
  if (s.playNotifySound) s.playNotifySound(alert);
}

}  // namespace

const char* commandResultText(int32_t code) noexcept {
  for (std::size_t i = 0; i < std::size(kCodeTexts); ++i)
    if (kCodeTexts[i].code == code) return gbkTexts().text[i].c_str();
  return nullptr;
}

bool commandResultIsSuccess(int32_t code) noexcept { return code == 0 || code == kCommandQueuedCode; }

std::unique_ptr<UiNotice> makeUiNotice(int32_t level, const char* text) {
  auto notice = std::make_unique<UiNotice>();
  notice->time = static_cast<int64_t>(std::time(nullptr));
  notice->level = level;
  std::snprintf(notice->text, sizeof notice->text, "%s", text ? text : "");
  return notice;
}

void installNoticeServices(NoticeServices services) {
  std::lock_guard<std::mutex> lock(g_servicesMutex);
  g_services = std::move(services);
}

NoticeServices noticeServices() {
  std::lock_guard<std::mutex> lock(g_servicesMutex);
  return g_services;
}

void notifyCommandResult(int32_t code, const char* serverMessage) {
  if (commandResultIsSuccess(code)) {
    play(1);
    return;
  }
  play(2);
  tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
  const bool toProxy = proxy != nullptr && proxy->hasWindow();
  const NoticeServices services = noticeServices();
  if (!toProxy && !services.postToMainWindow) return;

  const bool hasMessage = serverMessage != nullptr && serverMessage[0] != '\0';
  std::string text;
  if (const char* tableText = commandResultText(code)) {
    text = tableText;
    if (hasMessage) TracePrint("[RESP] code=%d %s=%s\n", code, utf8ToAcp("原始msg"), utf8ToAcp(serverMessage));
  } else if (hasMessage) {
    text = utf8ToAcpString(serverMessage);
  }
  if (text.empty()) text = utf8ToAcpString("操作未成功(错误码 " + std::to_string(code) + ")");
  auto notice = makeUiNotice(3, text.c_str());
  if (toProxy) {
    proxy->postNotice(std::move(notice));
    return;
  }
  services.postToMainWindow(notice);  // a failed post leaves the notice here, freed on return
}
