#pragma once
// The outcome of a command a pane sent to the back end, as the user sees it: success plays the trade
// sound; a failure becomes a UiNotice (message 0xC00) for the window that shows notices — the client
// proxy's notification window, else the main frame. Codes 0 and -121 (queued by the send gate) are
// successes. Runs on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "contract/frontend_services.h"

using tillerbay::UiNotice;

inline constexpr int32_t kCommandQueuedCode = -121;

// The text (GBK) of a result code of the table, or null.
const char* commandResultText(int32_t code) noexcept;
bool commandResultIsSuccess(int32_t code) noexcept;

// code: the response's result; serverMessage: its text in UTF-8 (may be null).
void notifyCommandResult(int32_t code, const char* serverMessage);
// A refusal of a command about one thing (subject, UTF-8, e.g. the order a cancel named), said as
// "subject: why" with the back end's own message (the code's text only when it sent none); nothing
// for a success.
void notifyRefusalOf(const char* subject, int32_t code, const char* serverMessage);

// Builds a notice of the given level (0 debug .. 3 error) and text (GBK, cut at 1023 bytes), stamped
// with the current time.
std::unique_ptr<UiNotice> makeUiNotice(int32_t level, const char* text);

// What the notices need of the rest of the front end; the application installs them.
struct NoticeServices {
  // Plays alert sound n (1 success, 2 failure, 3 buy trade, 4 sell trade).
  std::function<void(int32_t alert)> playNotifySound;
  // Posts to the main frame; false when there is none or the post failed (the notice is then freed).
  std::function<bool(std::unique_ptr<UiNotice>&)> postToMainWindow;
};
void installNoticeServices(NoticeServices services);
NoticeServices noticeServices();
