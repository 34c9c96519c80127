/*
 * Turns a command's result code into a sound and, for a failure, a notice on screen. The code is
 * looked up in a table of texts converted once; the text chosen is then posted to the proxy's
 * window or, failing that, through the installed services. Those services are shared state behind
 * a mutex, and callers work on a copy, so a callback runs with the mutex released and may itself
 * install or read services.
 */
#include "app/command_result_notice.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "app/app_settings.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "transport/command_result_text.h"

namespace {

std::mutex g_servicesMutex;
NoticeServices g_services;  // guarded by g_servicesMutex

// The result texts in GBK, converted once from the transport's table. Codes 1001-1010 and
// 2001-2011 are the only ones with a user text.
struct GbkTexts {
  // Ten slots for 1001-1010, then eleven for 2001-2011: code 1010 maps to slot 9, 2001 to 10 and
  // 2011 to 20.
  static constexpr int kSlots = 10 + 11;
  std::string text[kSlots];
  GbkTexts() {
    for (int code = 1001; code <= 1010; ++code) text[slot(code)] = commandResultUserTextGbk(code);
    for (int code = 2001; code <= 2011; ++code) text[slot(code)] = commandResultUserTextGbk(code);
  }
  static int slot(int32_t code) noexcept {
    if (code >= 1001 && code <= 1010) return code - 1001;
    if (code >= 2001 && code <= 2011) return 10 + (code - 2001);
    return -1;
  }
};

const GbkTexts& gbkTexts() {
  static const GbkTexts texts;
  return texts;
}

void play(int32_t alert) {
  // The setting silences the failure sound as well; the notice is still posted.
  if (appSettings().playSoundWhenTrade == 0) return;
  const NoticeServices s = noticeServices();
  if (s.playNotifySound) s.playNotifySound(alert);
}

}  // namespace

const char* commandResultText(int32_t code) noexcept {
  const int slot = GbkTexts::slot(code);
  // An empty table text is treated like an unknown code, so callers go on to their next choice. A
  // pointer returned here stays valid until the program ends, since the table is built once and
  // not changed.
  if (slot < 0 || gbkTexts().text[slot].empty()) return nullptr;
  return gbkTexts().text[slot].c_str();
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

namespace {

// Posts a failure notice (GBK text) where notices are shown.
void postFailureNotice(const std::string& text) {
  tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
  const bool toProxy = proxy != nullptr && proxy->hasWindow();
  const NoticeServices services = noticeServices();
  // With nowhere to show it, no notice is built.
  if (!toProxy && !services.postToMainWindow) return;
  auto notice = makeUiNotice(3, text.c_str());
  if (toProxy) {
    proxy->postNotice(std::move(notice));
    return;
  }
  services.postToMainWindow(notice);  // a failed post leaves the notice here, freed on return
}

}  // namespace

void notifyCommandResult(int32_t code, const char* serverMessage) {
  if (commandResultIsSuccess(code)) {
    play(1);
    return;
  }
  play(2);
  const bool hasMessage = serverMessage != nullptr && serverMessage[0] != '\0';
  std::string text;
  if (const char* tableText = commandResultText(code)) {
    text = tableText;
    // The table's text wins over the back end's message, which then goes only to the trace. A code
    // outside the table shows the message, and with neither the notice carries the bare code.
    if (hasMessage) TracePrint("[RESP] code=%d %s=%s\n", code, utf8ToAcp("原始msg"), utf8ToAcp(serverMessage));
  } else if (hasMessage) {
    text = utf8ToAcpString(serverMessage);
  }
  // Tested after the conversion, so the user is not shown an empty notice.
  if (text.empty()) text = utf8ToAcpString("操作未成功(错误码 " + std::to_string(code) + ")");
  postFailureNotice(text);
}

void notifyRefusalOf(const char* subject, int32_t code, const char* serverMessage) {
  // Success is silent here, unlike in notifyCommandResult, which plays a sound for it.
  if (commandResultIsSuccess(code)) return;
  play(2);
  std::string why = serverMessage != nullptr ? serverMessage : "";
  // The order of choice is the reverse of notifyCommandResult: the back end's message comes first.
  // The pieces are joined in UTF-8, so the GBK table text is converted to UTF-8 here and the whole
  // line back once at the end.
  if (why.empty()) {
    const char* tableText = commandResultText(code);
    why = tableText != nullptr ? acpToUtf8(tableText) : "操作未成功(错误码 " + std::to_string(code) + ")";
  }
  postFailureNotice(utf8ToAcpString(std::string(subject != nullptr ? subject : "") + ": " + why));
}
