#pragma once
// The window messages the client proxy's push handlers post to its window (the main frame), the heap
// records some of them carry (the receiver frees them) and the posting helpers.

#include <cstdint>

inline constexpr uint32_t kMsgTriggerLineTriggered = 2581;  // lParam: new TriggeredNote
inline constexpr uint32_t kMsgNoOpenWindow = 2583;          // lParam: new 64-byte copy of the event-901 record
inline constexpr uint32_t kMsgTriggerLineChanged = 2817;    // wParam: the line's id (looked up on the UI thread)
inline constexpr uint32_t kMsgMultilegChanged = 2835;       // lParam: the multi-leg contract id itself
inline constexpr uint32_t kMsgStrategyNotice = 2848;        // lParam: malloc'd decimal strategy id (free())
inline constexpr uint32_t kUiNoticeMessageCode = 3072;      // lParam: new tillerbay::UiNotice
inline constexpr uint32_t kMsgAutotradeLog = 3073;          // lParam: new ProxyLogMessage
inline constexpr uint32_t kMsgReplayKlineReload = 3155;     // lParam: 0

struct TriggeredNote {
  int64_t id;
  int64_t value;
};
static_assert(sizeof(TriggeredNote) == 16);

// The 1,072-byte log message of an auto-trade's event 900 (message 3073).
struct ProxyLogMessage {
  int64_t autotradeId;  // 0 unless the line belongs to an auto-trade
  int32_t word0;
  int32_t level;
  char zero16[32];
  char text[1024];
};
static_assert(sizeof(ProxyLogMessage) == 1072);

// Posts to the proxy's window; false when there is none or the post failed (the caller frees).
bool postProxyMessage(uint32_t message, uintptr_t wParam, void* lParam);
// The same; kept apart for the messages that go only to a valid proxy window.
bool postProxyMessageIfWindow(uint32_t message, uintptr_t wParam, void* lParam);
